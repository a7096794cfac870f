#pragma once

#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>

namespace tarvex {

// Glides the parameters of a parametric filter towards their targets: each
// update moves a parameter 1 % of the remaining distance, and the glide stops
// (without snapping) once every parameter is within 0.001 of its target. An
// update happens every ⌊fs/44100⌋ samples, so the glide takes about as long
// at any oversampling factor.
//
// A target set while an update is finishing is never lost: the glide is
// active while the number of target changes differs from the number the last
// completed glide had seen.
template <typename T, typename F>
class FilterParameterChangeSmoother
{
public:
    static constexpr int numParameters = F::numParameters;

    // Takes ownership of the filter. Construction thread.
    explicit FilterParameterChangeSmoother(std::unique_ptr<F> filterToSmooth) : filter(std::move(filterToSmooth))
    {
        for (int i = 0; i < numParameters; ++i)
            targets[i].store(filter->getParameter(i), std::memory_order_relaxed);
        updateInterval = intervalFor(filter->getSampleRate());
    }

    virtual ~FilterParameterChangeSmoother() = default;

    // The thread that changes parameters; two stores, no lock. A NaN target is ignored.
    void setTarget(int index, float value)
    {
        if (index < 0 || index >= numParameters || value != value)
            return;
        targets[index].store(value, std::memory_order_relaxed);
        targetChanges.fetch_add(1, std::memory_order_release);
    }

    // Audio thread; no allocation.
    T processSample(T x)
    {
        advance();
        return filter->processSample(x);
    }

    // Audio thread: the glide's part of one sample without the filter, for a caller
    // that runs the filter's kernel itself. True while gliding (the coefficients may
    // have changed).
    bool advance()
    {
        const uint32_t changes = targetChanges.load(std::memory_order_acquire);
        if (changes == settledChanges)
            return false;
        glide(changes);
        return true;
    }

    // Non-audio thread (host suspended): redesigns the filter at the new rate
    // and keeps the glide's duration.
    void setSampleRate(float sampleRate)
    {
        filter->setSampleRate(sampleRate);
        updateInterval = intervalFor(filter->getSampleRate());
    }

    // Clears the filter's state; targets and glide stay.
    void reset() { filter->reset(); }

    F& getFilter() { return *filter; }
    const F& getFilter() const { return *filter; }
    bool isActive() const { return targetChanges.load(std::memory_order_acquire) != settledChanges; }
    int getUpdateInterval() const { return updateInterval; }
    float getTarget(int index) const { return targets[index].load(std::memory_order_relaxed); }

    const float threshold = 0.001f;
    const float smoothingFactor = 0.01f;

private:
    static int intervalFor(float sampleRate)
    {
        const int n = static_cast<int>(std::floor(sampleRate / 44100.0f));
        return n > 1 ? n : 1;
    }

    void glide(uint32_t changes)
    {
        if (counter % updateInterval == 0)
        {
            bool done = true;
            for (int i = 0; i < numParameters; ++i)
            {
                const float target = targets[i].load(std::memory_order_relaxed);
                const float next = (1.0f - smoothingFactor) * filter->getParameter(i) + smoothingFactor * target;
                filter->setParameter(i, false, next);
                if (!(std::fabs(next - target) <= threshold))
                    done = false;
            }
            filter->updateCoefficients();
            if (done)
                settledChanges = changes;
        }
        ++counter;
    }

    std::unique_ptr<F> filter;
    std::atomic<uint32_t> targetChanges{0};
    uint32_t settledChanges = 0; // audio thread only
    // Counts glide samples only; 64 bits so that hours of continuous automation never overflow it.
    int64_t counter = 0;
    int updateInterval = 1;
    alignas(16) std::atomic<float> targets[numParameters];
};

} // namespace tarvex
