// Saving the values in force back to CONFIG: its text rewritten with them
// (config_rewrite.h), checked to read back as exactly them, and put in place
// atomically (atomic_file.h).
//
// Save never destroys what it did not read. It writes only over a CONFIG
// the studio understands line by line (config_text_check.h), only while
// CONFIG holds exactly the bytes the studio last read from it (an edit the
// watch has not yet brought in would be lost), only into the file the path
// named at that read (a link re-pointed since then is refused, not
// followed), and never over a read-only file. Each refusal writes nothing
// and says so; Save as (saveConfigAs) writes the values to a new file.
#pragma once

#include <string>

#include "core/outcome.h"
#include "core/result.h"
#include "sim/sphere_config.h"
#include "studio/config_base.h"

// Writes the values over CONFIG, as the header says, when CONFIG is as
// `base` found it; `base` then becomes the saved file. Failed, with a
// one-line reason, when CONFIG was left as it was: it is not a text the
// studio understands, it changed since `base`, its path names another file
// now, it is read-only, its text would not read back as the values (a line
// past the reader's 127 characters can hide a key), or the new file cannot
// be written or put in place. A missing CONFIG is created with the eight
// values, unless the studio read a file there.
Outcome saveStudioConfig(const std::string& path, const SphereConfig& values, ConfigBase& base);

// What Save would write to CONFIG, without writing it; or the reason, as
// saveStudioConfig gives it, when CONFIG cannot be read, is not a text the
// studio understands, or its text would not read back as the values. The
// page hands this text to the user as a download in place of a file of
// its own.
Result<std::string> savedConfigText(const std::string& path, const SphereConfig& values);

// The eight values alone as a CONFIG text, for Save as: a new file holds
// nothing else worth keeping.
std::string freshConfigText(const SphereConfig& values);
