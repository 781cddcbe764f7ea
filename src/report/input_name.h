// The input name: whether it can be a URL, and how it is shown in messages.
#pragma once

#include <cstddef>

// The length of the scheme that name starts with (a letter, then letters,
// digits, '+', '-' or '.', followed by ':'), 0 when it starts with none. Only
// such a name can be a URL; any other is a local path.
size_t url_scheme_length(const char *name);

// True when name's scheme is scheme (given in lower case), in any case.
bool url_scheme_is(const char *name, const char *scheme);

// True for an http or https URL, the scheme in any case.
bool is_network_url(const char *name);

// name with the password of a URL's userinfo replaced by "***":
// "https://alice:s3cr3t@host/x" gives "https://alice:***@host/x". The
// userinfo is what lies between "://" and the last '@' before the first '/',
// '?' or '#' after it; the password is what follows its first ':'. Names
// without one are copied unchanged. out holds at least strlen(name) + 3
// bytes.
void mask_url_password(const char *name, char *out);

// The name as messages show it: the password masked, then filtered like
// any other untrusted text; allocated with malloc (null when that fails).
// The name used for opening is never changed.
char *shown_input_name(const char *name);
