/*
 * Maps a normalised value inside a slice to a plain value through the slice's range, and turns it
 * into display text. Numeric slices format the plain value with printf and append their unit
 * label; labelled slices return their label for any value. A parameter first picks a slice with
 * contains and then calls these.
 */
#include "framework/ParameterRangeSlice.h"

#include <cstdio>
#include <string>

namespace tarvex {

template <typename T>
ParameterRangeSlice<T>::ParameterRangeSlice(T start, T end, bool isLast, const ParameterRange& range,
                                            const String& label)
    : start(start), end(end), isLast(isLast), range(range), label(label)
{
}

template <typename T>
bool ParameterRangeSlice<T>::equals(const ParameterRangeSlice& other) const
{
    return start == other.start && end == other.end && isLast == other.isLast && range.equals(other.range);
}

template <typename T>
bool ParameterRangeSlice<T>::differs(const ParameterRangeSlice& other) const
{
    return !equals(other);
}

template <typename T>
bool ParameterRangeSlice<T>::contains(T normalised) const
{
    // The end is tested first so that only the last slice claims it; with slices 0 to 0.5 and 0.5
    // to 1, the value 0.5 goes to the second slice and 1 goes to the second through its last flag.
    if (normalised == end)
        return isLast;
    return normalised < end && normalised >= start;
}

template <typename T>
T ParameterRangeSlice<T>::getPlainValue(T normalised) const
{
    const T width = end - start;
    // Example: a slice from 0.25 to 0.75 at 0.5 gives t = 0.5, which the range then maps to a
    // plain value.
    const T t = width > T(0) ? (normalised - start) / width : T(0); // an empty slice sits at its minimum
    return range.toPlain(t);
}

template <typename T>
NumericParameterRangeSlice<T>::NumericParameterRangeSlice(T start, T end, bool isLast, const ParameterRange& range,
                                                          const String& label, const String& format)
    : ParameterRangeSlice<T>(start, end, isLast, range, label), format(format)
{
}

template <typename T>
String NumericParameterRangeSlice<T>::getText(T normalised) const
{
    // An empty format falls back to "%f", which prints six decimals.
    const char* pattern = format.hasText() ? format.toRawUTF8() : "%f";
    char buffer[64];
    // Output longer than 63 characters is cut off; the value is widened to double because printf
    // formats take doubles.
    std::snprintf(buffer, sizeof(buffer), pattern, static_cast<double>(this->getPlainValue(normalised)));
    return String(buffer);
}

template <typename T>
String NumericParameterRangeSlice<T>::getTextWithLabel(T normalised) const
{
    std::string text = getText(normalised).toStdString();
    text += ' ';
    text += this->getLabel().toStdString();
    // Example: "12.0" with an empty label becomes "12.0 " and is trimmed back to "12.0"; text of
    // only spaces yields npos and an empty string.
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return String("");
    const std::size_t last = text.find_last_not_of(' ');
    return String(text.substr(first, last - first + 1));
}

template <typename T>
LabeledParameterRangeSlice<T>::LabeledParameterRangeSlice(T start, T end, bool isLast, const String& label)
    : ParameterRangeSlice<T>(start, end, isLast, ParameterRange(0.0f, 1.0f, CurveLinear, true, true), label)
{
}

template <typename T>
String LabeledParameterRangeSlice<T>::getText(T) const
{
    // The normalised value is ignored, so any point in the slice shows the same label with no unit
    // appended.
    return this->getLabel();
}

template <typename T>
String LabeledParameterRangeSlice<T>::getTextWithLabel(T) const
{
    return this->getLabel();
}

template class ParameterRangeSlice<float>;
template class NumericParameterRangeSlice<float>;
template class LabeledParameterRangeSlice<float>;

} // namespace tarvex
