/*
 * Carries the running cascade's section histories into a freshly designed cascade so the output
 * continues without a jump. It walks the new sections in order, pairing each with the first unused
 * old section: equal orders copy, an old biquad splits over two adjacent first-order sections, and
 * two old first-order sections merge into one biquad. When a pairing needs the new sections
 * reordered, the walk rotates or swaps them and starts again from cleared state.
 */
#include "dsp/filters/CascadeStateHandover.h"

#include <cmath>

namespace tarvex {

namespace {

using Section = TBaseFilter<double>;

// The bookkeeping arrays are sized by this, so a larger count on either side makes the hand-over
// return and leave the new sections untouched.
constexpr int maxSections = 32;
// Moves and exchanges restart the walk; the cap guards against two of them undoing each other forever.
constexpr int maxRestarts = 64;

// A's input history and B's output history come from the biquad; the two
// past values w between A and B solve A: w = bA0·x + bA1·x' − aA1·w' and
// B: y = bB0·w + bB1·w' − aB1·y'.
void split(const Section& old, Section& A, Section& B)
{
    const double x1 = old.inputHistory[1], x2 = old.inputHistory[2];
    const double y1 = old.outputHistory[1], y2 = old.outputHistory[2];
    const double bA0 = A.digitalNumerator[0], bA1 = A.digitalNumerator[1], aA1 = A.digitalDenominator[1];
    const double bB0 = B.digitalNumerator[0], bB1 = B.digitalNumerator[1], aB1 = B.digitalDenominator[1];

    double w1 = -(bA0 * x1 * bB1 + bA1 * bB1 * x2 - aA1 * (y1 + aB1 * y2)) / (aA1 * bB0 - bB1);
    double w2 = (bA0 * bB0 * x1 + bA1 * bB0 * x2 - aB1 * y2 - y1) / (bB0 * aA1 - bB1);
    // B's zero on A's pole leaves w unobservable; start it from rest then.
    if (!std::isfinite(w1) || !std::isfinite(w2))
        w1 = w2 = 0.0;

    A.inputHistory[1] = x1;
    A.inputHistory[2] = x2;
    B.outputHistory[1] = y1;
    B.outputHistory[2] = y2;
    // A's output feeds B's input, so both histories get the same w.
    A.outputHistory[1] = B.inputHistory[1] = w1;
    A.outputHistory[2] = B.inputHistory[2] = w2;
}

} // namespace

void handOverCascadeState(Section** newSections, int newCount, Section* const* oldSections, int oldCount)
{
    if (newCount > maxSections || oldCount > maxSections)
        return;

    bool used[maxSections];
    bool served[maxSections];

    // This allows up to maxRestarts + 1 walks; if the last one still asks for a restart, the loop
    // ends after the reset below, leaving every new section cleared.
    for (int restarts = 0; restarts <= maxRestarts; ++restarts)
    {
        // Each walk redoes the whole assignment, because a reorder can change which old section
        // suits each new one.
        for (int k = 0; k < oldCount; ++k)
            used[k] = false;
        for (int i = 0; i < newCount; ++i)
            served[i] = false;

        bool restart = false;
        for (int i = 0; i < newCount && !restart; ++i)
        {
            if (served[i])
                continue;
            // Old sections are consumed in their own order: k is always the first one not used
            // yet.
            int k = 0;
            while (k < oldCount && used[k])
                ++k;
            // With no old section left, the remaining new sections keep their cleared state.
            if (k == oldCount)
                return;

            Section& fresh = *newSections[i];
            const Section& old = *oldSections[k];

            if (fresh.order == old.order)
            {
                fresh.copyState(old);
                used[k] = served[i] = true;
            }
            else if (fresh.order == 1 && old.order == 2)
            {
                int j = i + 1;
                while (j < newCount && (served[j] || newSections[j]->order != 1))
                    ++j;
                // Without a second first-order section, this one is skipped and the same old
                // biquad is offered to the next new section.
                if (j == newCount)
                    continue;
                // Rotating the partner into slot i + 1 keeps the other sections in order; the walk
                // restarts because the positions changed.
                if (j != i + 1)
                {
                    Section* moved = newSections[j];
                    for (int m = j; m > i + 1; --m)
                        newSections[m] = newSections[m - 1];
                    newSections[i + 1] = moved;
                    restart = true;
                    continue;
                }
                split(old, fresh, *newSections[i + 1]);
                used[k] = served[i] = served[i + 1] = true;
            }
            else if (fresh.order == 2 && old.order == 1)
            {
                int l = k + 1;
                while (l < oldCount && (used[l] || oldSections[l]->order != 1))
                    ++l;
                // The merged biquad takes the cascade input from the first old section and the
                // output from the second.
                if (l < oldCount)
                {
                    for (int h = 1; h <= 2; ++h)
                    {
                        fresh.inputHistory[h] = old.inputHistory[h];
                        fresh.outputHistory[h] = oldSections[l]->outputHistory[h];
                    }
                    used[k] = used[l] = served[i] = true;
                    continue;
                }
                int m = k + 1;
                while (m < oldCount && (used[m] || oldSections[m]->order != 2))
                    ++m;
                if (m < oldCount)
                {
                    fresh.copyState(*oldSections[m]);
                    used[m] = served[i] = true;
                }
                // This swap runs whether or not a later biquad was found, and it forces a restart.
                if (i + 1 < newCount && newSections[i + 1]->order != fresh.order)
                {
                    Section* swapped = newSections[i];
                    newSections[i] = newSections[i + 1];
                    newSections[i + 1] = swapped;
                    restart = true;
                }
            }
        }
        if (!restart)
            return;
        // The new walk starts from cleared sections again.
        for (int i = 0; i < newCount; ++i)
            newSections[i]->resetState();
    }
}

} // namespace tarvex
