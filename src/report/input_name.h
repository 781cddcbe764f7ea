// How the input name is shown in messages.
#pragma once

#include "input/name_parts.h"

#include <cstddef>

// name with the password of a URL's userinfo (as parts reads it) replaced
// by "***": "https://alice:s3cr3t@host/x" gives "https://alice:***@host/x".
// Names without one are copied unchanged. out holds at least
// strlen(name) + 3 bytes.
void mask_url_password(const char *name, const NameParts &parts, char *out);

// The name as messages show it: the password masked, then filtered like
// any other untrusted text; allocated with malloc (null when that fails).
// The name used for opening is never changed.
char *shown_input_name(const char *name, const NameParts &parts);
