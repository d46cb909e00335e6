// JUCE's VST2 wrapper includes the VST 2.4 interface under this name too. fst-dev has one header behind
// both names; this one goes through the same shim (aeffect.h beside it).
#pragma once
#include "aeffect.h"
