// The classification of BinClassification.cpp written once over a lane type (BinLanes.h), width
// bins side by side. BinClassification.cpp includes this once per instruction set, each time inside
// a namespace of its own and, for the wider set, inside the region compiled for it alone. No
// include guard, for that reason.
//
// Every bin takes the same path: the zone decision is worked out in masks instead of branches, and
// the per-zone values come from lookups by zone index. What each lane computes is what the plain
// per-bin rules compute, operation for operation.

// Each bin's stereo position from the averaged magnitudes: a1 / a0 - 1 where the left channel is
// louder, else (2 - a0 / a1) - 1. One division serves both.
template <typename L>
typename L::Float binPan (typename L::Float a0, typename L::Float a1) noexcept
{
    const auto one = L::splat (1.0f);
    const auto leftLouder = L::greater (a0, a1);
    const auto ratio = L::div (L::select (leftLouder, a1, a0), L::select (leftLouder, a0, a1));
    return L::select (leftLouder, L::sub (ratio, one), L::sub (L::sub (L::splat (2.0f), ratio), one));
}

template <typename L>
typename L::Float binColumn (typename L::Float pan) noexcept
{
    return L::add (L::mul (pan, L::splat (256.0f)), L::splat (255.0f));
}

// A column that is no number lies in no zone.
template <typename L>
typename L::Int insideMap (typename L::Float column) noexcept
{
    return L::asInts (L::ordered (column, column));
}

// The pans and zone-map cell indices of count bins from first on.
template <typename L>
void locateBins (const BinClassification::Bins& bins, int first, int count, float* pans, int32_t* cellIndices) noexcept
{
    const auto tiny = L::splat (1.0e-20f);
    const auto half = L::splat (0.5f);
    const auto lastCell = L::splat (510.0f);
    const auto zero = L::splat (0.0f);

    for (int k = 0; k < count; k += L::width)
    {
        const int j = first + k;
        const auto pan = binPan<L> (L::add (L::load (bins.avgMag[0] + j), tiny), L::add (L::load (bins.avgMag[1] + j), tiny));
        const auto row = L::mul (L::add (L::load (bins.lookupRow[1] + j), L::load (bins.lookupRow[0] + j)), half);
        const auto column = binColumn<L> (pan);

        // No zone covers row 511 or column 511, and none can reach beyond the map: the top row 510
        // holds everything from its frequency up (rows 511 and 512), column 0 hard-left sound
        // (column -1) and column 510 hard-right sound (column 511), so zones that reach an edge
        // keep what lies beyond it.
        const auto c = L::truncate (L::max (L::min (column, lastCell), zero));
        const auto r = L::truncate (L::max (L::min (row, lastCell), zero));
        L::store (pans + k, pan);
        L::storeInts (cellIndices + k, L::andInts (L::orInts (L::template shiftLeft<9> (r), c), insideMap<L> (column)));
    }
}

template <typename L>
void classifyBins (const BinClassification::FrameRules& rules, const ZoneSettings* zones, const uint8_t* cells,
                   const BinClassification::Bins& bins, DisplayPoint* frame) noexcept
{
    using Float = typename L::Float;
    using Int = typename L::Int;

    static_assert (ZoneMap::numZones == 8, "a zone index selects one of eight lanes");

    const Float half = L::splat (0.5f);
    const Float tiny = L::splat (1.0e-20f);
    const Float zero = L::splat (0.0f);
    const Float nearlySilent = L::splat (1.0e-5f);
    const Float loud = L::splat (1.5f);
    const Float ageLimit = L::splat (2147483648.0f);
    const Int noInts = L::splatInt (0);
    const Int allInts = L::splatInt (-1);

    const auto zoneValues = L::template zoneColumns<4, false> ({ rules.rotCos, rules.rotSin, rules.ageScale, rules.givesAge });
    const Int inverted = L::splatInt (rules.inverted ? -1 : 0);
    const Int soloOff = L::splatInt (rules.soloZone < 0 ? -1 : 0);
    const Int soloZone = L::splatInt (rules.soloZone);
    const Int noZone = L::splatInt (ZoneMap::numZones);

    float* m0 = bins.magnitude[0];
    float* m1 = bins.magnitude[1];

    // The zone map is larger than the processor's nearer caches, and the bins of a noisy frame
    // fall all over it: the cells of a run of bins are located and fetched before they are read,
    // so that the fetches overlap instead of waiting one group after the other.
    constexpr int run = 256;
    alignas (32) float pans[run];
    alignas (32) int32_t cellIndices[run];

    for (int first = 0; first < bins.binCount; first += run)
    {
        const int count = std::min (run, bins.binCount - first);
        locateBins<L> (bins, first, count, pans, cellIndices);

        for (int k = 0; k < count; ++k)
            _mm_prefetch (reinterpret_cast<const char*> (cells + cellIndices[k]), _MM_HINT_T0);

        for (int k = 0; k < count; k += L::width)
        {
            const int j = first + k;
            const Float a0 = L::add (L::load (bins.avgMag[0] + j), tiny);
            const Float a1 = L::add (L::load (bins.avgMag[1] + j), tiny);
            const Float pan = L::load (pans + k);
            const Float row = L::mul (L::add (L::load (bins.binRow[1] + j), L::load (bins.binRow[0] + j)), half);
            const Int cell = L::andInts (L::gatherCells (cells, L::loadInts (cellIndices + k)), insideMap<L> (binColumn<L> (pan)));

            // The highest zone whose bit the cell holds is the exponent of the cell as a float;
            // cells 0 and 1 both give zone 0.
            const Int empty = L::equalInts (cell, noInts);
            const Int exponent = L::template shiftRightLogical<23> (L::asInts (L::toFloat (cell)));
            const Int zone = L::andNotInts (empty, L::subInts (exponent, L::splatInt (127)));
            Float zoneValue[4];
            L::lookup (zoneValues, zone, zoneValue);
            const Float cosine = zoneValue[0], sine = zoneValue[1], ageScale = zoneValue[2], givesAge = zoneValue[3];

            // The decision: which bins get their zone's settings (the rest are silenced), and which
            // get a transient age. In normal mode a covered cell's zone gives the age even where
            // solo silences the bin; inverted, the age goes with the settings.
            const Int soloMatches = L::orInts (soloOff, L::equalInts (zone, soloZone));
            const Int assignedInverted = L::orInts (empty, L::andNotInts (soloMatches, allInts));
            const Int assigned = L::select (inverted, assignedInverted, L::andNotInts (empty, soloMatches));
            const Int ageWanted = L::select (inverted, assignedInverted, L::andNotInts (empty, allInts));

            // A transient age as the display reads it. Counters that run for days, or a zone length
            // that is vanishingly small, give products beyond the 32-bit range: they saturate
            // rather than wrap; no number gives 0. Records that get no age keep theirs.
            const Float product = L::mul (L::toFloat (L::loadInts (bins.onsetCounter + j)), ageScale);
            Int age = L::select (L::asInts (L::greaterOrEqual (product, ageLimit)),
                                      L::splatInt (2147483647), L::truncate (product));
            age = L::andInts (age, L::asInts (L::ordered (product, product)));
            age = L::select (L::andInts (ageWanted, L::asInts (L::greater (givesAge, zero))), age, L::loadAges (frame + j));

            L::storeRecords (frame + j, pan, row, L::add (a1, a0), age);
            L::storeInts (bins.binZoneIndex + j, L::select (assigned, zone, noZone));
            L::storeZonePointers (bins.binZone + j, zone, assigned, zones);

            // Normal mode turns the kept bins' magnitudes by the zone's rotation; silenced bins
            // become 0.
            const Float M0 = L::load (m0 + j);
            const Float M1 = L::load (m1 + j);
            const Float rotated = L::asFloats (L::andNotInts (inverted, assigned));
            const Float kept = L::asFloats (assigned);

            // A channel that is all but silent takes the other's phase, so the rotation can move
            // sound into it with a phase that belongs to the sound.
            const Float quiet0 = L::bitAnd (rotated, L::bitAnd (L::less (L::abs (M0), nearlySilent), L::greater (L::abs (M1), loud)));
            const Float quiet1 = L::bitAnd (rotated, L::bitAnd (L::less (L::abs (M1), nearlySilent), L::greater (L::abs (M0), loud)));

            Float turned0 = L::abs (L::sub (L::mul (M0, cosine), L::mul (M1, sine)));
            Float turned1 = L::abs (L::add (L::mul (M1, cosine), L::mul (M0, sine)));
            turned0 = L::select (quiet0, L::abs (L::mul (M1, sine)), L::select (quiet1, L::abs (L::mul (M0, cosine)), turned0));
            turned1 = L::select (quiet0, L::abs (L::mul (M1, cosine)), L::select (quiet1, L::abs (L::mul (M0, sine)), turned1));

            L::store (m0 + j, L::bitAnd (kept, L::select (rotated, turned0, M0)));
            L::store (m1 + j, L::bitAnd (kept, L::select (rotated, turned1, M1)));

            if (L::any (L::bitOr (quiet0, quiet1)))
            {
                for (const int element : { j, bins.binCount + j })
                {
                    for (const auto& phasor : { bins.outPhasor, bins.stepPhasor })
                    {
                        const Float p0 = L::load (phasor[0] + element);
                        const Float p1 = L::load (phasor[1] + element);
                        L::store (phasor[0] + element, L::select (quiet0, p1, p0));
                        L::store (phasor[1] + element, L::select (quiet1, p0, p1));
                    }
                }
            }
        }
    }

    L::finish();
}
