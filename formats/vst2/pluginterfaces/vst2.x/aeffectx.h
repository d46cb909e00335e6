// JUCE's VST2 wrapper includes the VST 2.4 interface under this name. It comes from Debian's fst-dev
// package (clean-room headers, GPL-3.0-or-later): this file only forwards to it.
#pragma once
#include <pluginterfaces/fst/aeffectx.h>
