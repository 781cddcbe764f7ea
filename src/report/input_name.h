// How the input name is shown in messages.
#pragma once

#include <cstddef>

// name with the password of a URL's userinfo replaced by "***":
// "https://alice:s3cr3t@host/x" gives "https://alice:***@host/x". The
// userinfo is what lies between "://" and the last '@' before the first '/',
// '?' or '#' after it; the password is what follows its first ':'. When
// the authority holds no '@' but the name does, a user part free of '/',
// '?' and '#', a colon not followed by a port, and everything up to the
// last '@' are taken for user:password@ all the same ("http://u:p#w@h" gives
// "http://u:***@h"). Names without one are copied unchanged. out holds at least strlen(name) + 3
// bytes.
void mask_url_password(const char *name, char *out);

// The name as messages show it: the password masked, then filtered like
// any other untrusted text; allocated with malloc (null when that fails).
// The name used for opening is never changed.
char *shown_input_name(const char *name);
