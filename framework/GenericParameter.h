#pragma once

#include "core/Array.h"
#include "core/OwnedPointersArray.h"
#include "core/String.h"
#include "framework/ParameterRangeSlice.h"
#include "presets/ParameterRange.h"

#include <atomic>
#include <cstdint>

namespace tarvex {

// A named control with a normalised value from 0 to 1, mapped piecewise onto
// plain values and display texts by its slices. Only the value changes after
// construction; it is one atomic value, so the host's threads, the audio
// thread and the editor may read and write it at once without locks.
template <typename T>
class GenericParameter
{
public:
    // One numeric slice over the whole range; `label` is also the parameter's unit label.
    GenericParameter(const String& name, const ParameterRange& range, const String& label, const char* format,
                     T defaultValue);
    // Takes ownership of `slices` (at least one, ordered by start, covering 0
    // to 1) and marks the last one as including its end.
    GenericParameter(const String& name, const Array<ParameterRangeSlice<T>*>& slices, T defaultValue);
    // One labelled slice per label, each 1/n wide; the last ends at exactly 1.
    GenericParameter(const String& name, const Array<String>& labels, T defaultValue);

    virtual ~GenericParameter() = default;

    GenericParameter(const GenericParameter&) = delete;
    GenericParameter& operator=(const GenericParameter&) = delete;

    // The plain value of the current value.
    virtual T getValue() const;
    virtual String getText() const;
    // The text with label of slice `sliceIndex` at the current value, whatever
    // slice the value lies in (for menus listing every label); empty for an
    // index out of range.
    virtual String getSliceText(int32_t sliceIndex) const;
    virtual String getTextWithLabel() const;
    // Stores the normalised value as given; callers pass 0 to 1.
    virtual void setValue(T normalised);
    virtual T getPlainValue() const;
    virtual String getText(T normalised) const;
    virtual String getTextWithLabel(T normalised) const;

    // Also the parameter's name in programs.
    const String& getName() const { return name; }
    const String& getLabel() const { return label; }
    T getNormalisedValue() const { return value.load(std::memory_order_relaxed); }
    T getDefaultValue() const { return defaultValue; }
    int32_t getNumSlices() const { return slices.size(); }
    // `index` from 0 to getNumSlices() - 1.
    const ParameterRangeSlice<T>* getSlice(int32_t index) const { return slices[index]; }
    bool isDiscrete() const { return discrete != 0; }

private:
    // The slice that maps `normalised`. Values outside 0 to 1 (and NaN) are
    // first moved to the nearest end of the range, so a stray value from a
    // host or a file still shows and maps within the parameter's range.
    const ParameterRangeSlice<T>* findSlice(T& normalised) const;

    String name;
    std::atomic<T> value;
    T defaultValue;
    String label;
    OwnedPointersArray<ParameterRangeSlice<T>> slices;
    int32_t discrete;
};

extern template class GenericParameter<float>;

} // namespace tarvex
