#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "ZoneMap.h"

#include <array>
#include <atomic>
#include <optional>

// The eight global parameters, in host order.
enum class GlobalParameter
{
    averaging, intensity, pointSize, selectZone, numZones, solo, invert, bypass
};

// A zone's ten parameters, in host order.
enum class ZoneParameter
{
    onsetGain, sustainGain, onsetLength, pan, lock, ellipse, topLeftX, topLeftY, bottomRightX, bottomRightY
};

// One parameter, reached without composing or looking up its ID: the parameter object and the value in
// its own units that the parameter tree keeps for it (what getRawParameterValue gives).
struct ParameterHandle
{
    juce::String id;
    juce::RangedAudioParameter* parameter = nullptr;
    std::atomic<float>* rawValue = nullptr;

    float raw() const noexcept      { return rawValue->load (std::memory_order_relaxed); }
};

// Which zone parameter an ID names.
struct ZoneParameterKey
{
    int zoneIndex = 0;
    ZoneParameter kind = ZoneParameter::onsetGain;
};

// Every parameter by kind and zone, so no code composes or splits an ID to reach one. The IDs are composed
// once, at construction, by ParameterIds; the handles are bound once the parameter tree holds the parameters.
// Every lookup, by kind or by ID, allocates nothing and may run on any thread.
class ParameterTable
{
public:
    static constexpr int numGlobals = 8;
    static constexpr int numZones = ZoneMap::numZones;
    static constexpr int numZoneKinds = 10;
    static constexpr int numParameters = numGlobals + numZones * numZoneKinds;

    ParameterTable();

    // Takes each parameter object and its raw value from the tree, which must hold all of them.
    void bind (const juce::AudioProcessorValueTreeState& tree);

    const ParameterHandle& global (GlobalParameter kind) const noexcept;

    // zoneIndex 0..7 (zone number - 1).
    const ParameterHandle& zone (int zoneIndex, ZoneParameter kind) const noexcept;

    // By ID; null, or none, for a name that is no parameter ID (or not one of that group).
    const ParameterHandle* find (juce::StringRef parameterID) const noexcept;
    std::optional<GlobalParameter> findGlobal (juce::StringRef parameterID) const noexcept;
    std::optional<ZoneParameterKey> findZone (juce::StringRef parameterID) const noexcept;

    // The corners and the ellipse flag: what the zone map is drawn from.
    static bool isGeometry (ZoneParameter kind) noexcept;

private:
    // Host order: the globals, then zone 1's ten, zone 2's ten, up to zone 8's.
    std::array<ParameterHandle, numParameters> handles;

    // Indexes into handles, ordered by ID, for the lookups by ID.
    std::array<int, numParameters> byId {};

    int indexOf (juce::StringRef parameterID) const noexcept;

    JUCE_DECLARE_NON_COPYABLE (ParameterTable)
};
