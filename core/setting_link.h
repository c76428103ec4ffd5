// A setting as a link: the ten values a tool runs with, written in the
// fragment of the page's address, so that a setting found in one place opens
// the same in another.
//
//   #NZ=10&NXY=10&FD=100&KS=0.15&KD=0.18&MLF=4&STMM=2&DRAG=0.95&GRABK=0.05&GRABD=0.05
//
// One key per value, the keys quivel.cfg uses, in this order; each float in
// the fewest significant digits that read back to the same float, each
// integer in decimal. The page reads its own address with readSettingLink
// and quivel-studio --link writes one with settingLink, so both sides keep
// to this one form.
#pragma once

#include <string>
#include <vector>

#include "sim/sphere_config.h"
#include "sim/sphere_grab.h"

struct LinkSetting {
  SphereConfig config;
  GrabSpring grab;
};

// The fragment, '#' first, for `setting`.
std::string settingLink(const LinkSetting& setting);

// Reads a link's values over `setting`, which holds the defaults to keep:
// the text may be a whole address (what follows its first '#' is read, or
// else what follows its '?') or the fragment alone. Every value it holds
// that reads as its key's kind (a finite float; an integer in the int
// range) replaces the value in `setting`. Each refused pair gives one line
// of the result ("KS=abc is no number: KS stays 0.15", "XY=1: no such key"),
// in the link's order; an empty result means every pair was taken.
std::vector<std::string> readSettingLink(const std::string& link, LinkSetting& setting);
