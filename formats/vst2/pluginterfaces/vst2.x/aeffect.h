// JUCE's VST2 wrapper includes the VST 2.4 interface under this name, inside its namespace Vst2. It comes
// from Debian's fst-dev package (clean-room headers, GPL-3.0-or-later), which this file leaves untouched.
//
// fst gives two numbers the wrapper relies on only as placeholders far outside the opcode range, so the
// host's bypass command never matched the wrapper's dispatcher and latency changes were never announced.
// Both are public interoperability values of the VST 2.4 interface that every host uses: the dispatcher
// opcode effSetBypass is 44 (value 1 = bypass on, 0 = off) and the host opcode audioMasterIOChanged is 13.
// fst's enumerators are renamed out of the way before its header is read and the two names are defined
// here, of fst's own enum types, in whichever namespace includes this file. Should a later fst-dev carry
// the real numbers, its enumerators are renamed just the same and nothing collides.
//
// Nothing else may be included here: the wrapper reads this file inside a namespace.
#pragma once

#define effSetBypass tessarineFstPlaceholder_effSetBypass
#define audioMasterIOChanged tessarineFstPlaceholder_audioMasterIOChanged
#include <pluginterfaces/fst/aeffect.h>
#undef effSetBypass
#undef audioMasterIOChanged

constexpr t_fstPluginOpcode effSetBypass = static_cast<t_fstPluginOpcode> (44);
constexpr t_fstHostOpcode audioMasterIOChanged = static_cast<t_fstHostOpcode> (13);
