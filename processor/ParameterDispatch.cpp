/*
 * Routes each parameter change, found by ID, either to the zone geometry or to the engine's atomic
 * settings. Zone IDs are tried first, then global ones, and an ID found in neither is ignored. The
 * engine stores use relaxed ordering, so each setting is published on its own, with no order among
 * them. The onset lengths are kept in milliseconds in the shared array and turned into the
 * engine's lengths by updateOnsetLengths.
 */
#include "ParameterDispatch.h"
#include "ParameterLayout.h"
#include "ZoneGeometry.h"

#include <cmath>

ParameterDispatch::ParameterDispatch (const ParameterTable& t, SpectralEngine& e, ZoneGeometry& g, OnsetLengths& ms)
    : table (t), engine (e), geometry (g), onsetLengthMs (ms)
{
}

void ParameterDispatch::parameterChanged (const juce::String& parameterID, float newValue)
{
    if (const auto key = table.findZone (parameterID))
    {
        if (ParameterTable::isGeometry (key->kind))
        {
            // Any geometry kind rebuilds only its own zone, then flags the editor so it redraws
            // the zone map.
            geometry.rebuildZone (key->zoneIndex);
            geometry.markChangeForEditor();
        }
        else
        {
            applyParameterToEngine (*key, newValue);
        }

        return;
    }

    if (const auto kind = table.findGlobal (parameterID))
    {
        // The zone count changes which zones exist, so every zone is rebuilt; this value never
        // reaches the engine.
        if (*kind == GlobalParameter::numZones)
            geometry.rebuildAllZones();
        else
            applyParameterToEngine (*kind, newValue);
    }
}

void ParameterDispatch::applyParameterToEngine (GlobalParameter kind, float newValue)
{
    constexpr auto relaxed = std::memory_order_relaxed;

    switch (kind)
    {
        case GlobalParameter::averaging:
            // The percent dial becomes a coefficient; for example, the default of 80 gives 0.8.
            engine.averaging.store (newValue * 0.01f, relaxed);
            break;

        case GlobalParameter::solo:
            // Turning solo on solos the zone that is currently selected; turning it off stores -1.
            engine.soloZone.store (newValue >= 0.5f ? (int) table.global (GlobalParameter::selectZone).raw() : -1, relaxed);
            break;

        case GlobalParameter::selectZone:
            // While solo is on, the soloed zone follows the selection.
            if (table.global (GlobalParameter::solo).raw() != 0.0f)
                engine.soloZone.store ((int) newValue, relaxed);
            break;

        case GlobalParameter::bypass:
            engine.bypassed.store (newValue >= 0.5f, relaxed);
            break;

        case GlobalParameter::invert:
            engine.inverted.store (newValue >= 0.5f, relaxed);
            break;

        // The display's alone, and the zone map's.
        case GlobalParameter::intensity:
        case GlobalParameter::pointSize:
        case GlobalParameter::numZones:
            break;
    }
}

void ParameterDispatch::applyParameterToEngine (ZoneParameterKey key, float newValue)
{
    constexpr auto relaxed = std::memory_order_relaxed;
    const auto z = (size_t) key.zoneIndex;
    auto& zone = engine.zoneSettings[z];

    switch (key.kind)
    {
        case ZoneParameter::onsetGain:
            zone.onsetGain.store (ParameterLayout::decibelsToGain (newValue), relaxed);
            break;

        case ZoneParameter::sustainGain:
            zone.sustainGain.store (ParameterLayout::decibelsToGain (newValue), relaxed);
            break;

        case ZoneParameter::onsetLength:
            // The array keeps milliseconds so that a later updateOnsetLengths for all zones can
            // recompute every zone from them.
            onsetLengthMs[z] = newValue;
            updateOnsetLengths (key.zoneIndex);
            break;

        case ZoneParameter::pan:
        {
            // Half a turn over the dial's 0..359 degrees; Pan 0 is the angle pi, which the rotation
            // applies as the identity.
            const float pi = juce::MathConstants<float>::pi;
            // For example, 180 degrees gives (0.5 + 0.5) * pi + pi / 2 = 1.5 pi, with cosine 0 and
            // sine -1. 359 degrees ends just short of 2 pi.
            const float theta = (newValue * (1.0f / 360.0f) + 0.5f) * pi + pi / 2.0f;
            float sine = 0.0f, cosine = 0.0f;
           #if defined (__GLIBC__)
            ::sincosf (theta, &sine, &cosine);
           #else
            sine = std::sin (theta);
            cosine = std::cos (theta);
           #endif
            zone.rotCos.store (cosine, relaxed);
            zone.rotSin.store (sine, relaxed);
            break;
        }

        // Lock couples the two gain dials in the editor; the geometry goes to the zone map.
        case ZoneParameter::lock:
        case ZoneParameter::ellipse:
        case ZoneParameter::topLeftX:
        case ZoneParameter::topLeftY:
        case ZoneParameter::bottomRightX:
        case ZoneParameter::bottomRightY:
            break;
    }
}

void ParameterDispatch::updateOnsetLengths (int zoneIndex)
{
    if (zoneIndex < 0)
    {
        // -1 walks every zone; any other index outside 0..7 changes nothing.
        for (int z = 0; z < ZoneMap::numZones; ++z)
            engine.setOnsetLengthMs (z, onsetLengthMs[(size_t) z]);
    }
    else if (zoneIndex < ZoneMap::numZones)
    {
        engine.setOnsetLengthMs (zoneIndex, onsetLengthMs[(size_t) zoneIndex]);
    }
}
