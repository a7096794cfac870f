/*
 * Builds a parameter's slices in one of three ways and answers value and text queries by clamping
 * the normalised value, finding the slice that contains it and asking that slice for the result.
 * Each query loads the atomic value once, so it works on one consistent snapshot even while
 * another thread writes. Only the float instantiation is compiled here.
 */
#include "framework/GenericParameter.h"

namespace tarvex {

template <typename T>
GenericParameter<T>::GenericParameter(const String& name, const ParameterRange& range, const String& label,
                                      const char* format, T defaultValue)
    : name(name), value(defaultValue), defaultValue(defaultValue), label(label), discrete(0)
{
    // The single slice spans 0 to 1 and is marked last, so a value of exactly 1 still maps to it.
    slices.add(new NumericParameterRangeSlice<T>(T(0), T(1), true, range, label, String(format)));
}

template <typename T>
GenericParameter<T>::GenericParameter(const String& name, const Array<ParameterRangeSlice<T>*>& given,
                                      T defaultValue)
    : name(name), value(defaultValue), defaultValue(defaultValue), discrete(0)
{
    // Slices are kept in the order given; findSlice returns the first one that contains a value,
    // so any overlap resolves to the earlier slice.
    for (int32_t i = 0; i < given.size(); ++i)
        slices.add(given[i]);
    if (slices.size() > 0)
        slices[slices.size() - 1]->isLast = true;
}

template <typename T>
GenericParameter<T>::GenericParameter(const String& name, const Array<String>& labels, T defaultValue)
    : name(name), value(defaultValue), defaultValue(defaultValue), discrete(1)
{
    const int32_t n = labels.size();
    const T width = T(1) / static_cast<T>(n);
    T start = T(0);
    for (int32_t i = 0; i < n; ++i)
    {
        // The last slice ends at exactly 1, not at the running sum, which rounding could leave
        // just below 1; three labels give 0 to 1/3, 1/3 to 2/3 and 2/3 to 1.
        const bool last = i == n - 1;
        // A running sum, so that slice i starts where slice i - 1 ended.
        const T end = last ? T(1) : start + width;
        slices.add(new LabeledParameterRangeSlice<T>(start, end, last, labels[i]));
        start = end;
    }
}

template <typename T>
const ParameterRangeSlice<T>* GenericParameter<T>::findSlice(T& normalised) const
{
    // Written as a negated comparison so that NaN, which fails every comparison, lands at 0.
    if (!(normalised >= T(0)))
        normalised = T(0);
    else if (normalised > T(1))
        normalised = T(1);
    for (int32_t i = 0; i < slices.size(); ++i)
        if (slices[i]->contains(normalised))
            return slices[i];
    // Reached only when no slice contains the clamped value; callers then return 0 or empty text.
    return nullptr;
}

template <typename T>
T GenericParameter<T>::getValue() const
{
    return getPlainValue();
}

template <typename T>
String GenericParameter<T>::getText() const
{
    return getText(getNormalisedValue());
}

template <typename T>
String GenericParameter<T>::getSliceText(int32_t sliceIndex) const
{
    if (sliceIndex < 0 || sliceIndex >= slices.size())
        return String("");
    return slices[sliceIndex]->getTextWithLabel(getNormalisedValue());
}

template <typename T>
String GenericParameter<T>::getTextWithLabel() const
{
    return getTextWithLabel(getNormalisedValue());
}

template <typename T>
void GenericParameter<T>::setValue(T normalised)
{
    // Relaxed order is enough because no other data is published together with the value.
    value.store(normalised, std::memory_order_relaxed);
}

template <typename T>
T GenericParameter<T>::getPlainValue() const
{
    // A local copy lets findSlice clamp the value without changing the stored one.
    T v = getNormalisedValue();
    const ParameterRangeSlice<T>* slice = findSlice(v);
    return slice != nullptr ? slice->getPlainValue(v) : T(0);
}

template <typename T>
String GenericParameter<T>::getText(T normalised) const
{
    const ParameterRangeSlice<T>* slice = findSlice(normalised);
    return slice != nullptr ? slice->getText(normalised) : String("");
}

template <typename T>
String GenericParameter<T>::getTextWithLabel(T normalised) const
{
    const ParameterRangeSlice<T>* slice = findSlice(normalised);
    return slice != nullptr ? slice->getTextWithLabel(normalised) : String("");
}

template class GenericParameter<float>;

} // namespace tarvex
