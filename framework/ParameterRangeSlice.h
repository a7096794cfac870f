#pragma once

#include "core/String.h"
#include "presets/ParameterRange.h"

namespace tarvex {

template <typename T>
class GenericParameter;

// One piece of a parameter's normalised range: [start, end), or [start, end]
// for the last slice, mapped onto its own plain range or shown as a fixed label.
// Immutable once its parameter owns it.
template <typename T>
class ParameterRangeSlice
{
public:
    ParameterRangeSlice(T start, T end, bool isLast, const ParameterRange& range, const String& label);
    virtual ~ParameterRangeSlice() = default;

    ParameterRangeSlice(const ParameterRangeSlice&) = delete;
    ParameterRangeSlice& operator=(const ParameterRangeSlice&) = delete;

    // Bounds, last flag and range compared with ordinary float equality, so a
    // NaN never matches; labels (and formats) are not compared.
    virtual bool equals(const ParameterRangeSlice& other) const;
    virtual bool differs(const ParameterRangeSlice& other) const;

    virtual String getText(T normalised) const = 0;
    virtual String getTextWithLabel(T normalised) const = 0;

    // True when `normalised` belongs to this slice: at or above start and
    // below end, or exactly at end for the last slice.
    bool contains(T normalised) const;

    // The plain value of a normalised value inside this slice.
    T getPlainValue(T normalised) const;

    T getStart() const { return start; }
    T getEnd() const { return end; }
    bool isLastSlice() const { return isLast; }
    const ParameterRange& getRange() const { return range; }
    const String& getLabel() const { return label; }

private:
    friend class GenericParameter<T>; // marks the last slice it was given

    T start;
    T end;
    bool isLast;
    ParameterRange range;
    String label;
};

// A slice that shows its plain value through a printf format and a unit label.
template <typename T>
class NumericParameterRangeSlice : public ParameterRangeSlice<T>
{
public:
    NumericParameterRangeSlice(T start, T end, bool isLast, const ParameterRange& range, const String& label,
                               const String& format);

    // The plain value formatted with `format`; printf rules, widened to double.
    String getText(T normalised) const override;
    // The text, a space and the label, with outer spaces removed so that an
    // empty label leaves the number alone.
    String getTextWithLabel(T normalised) const override;

    const String& getFormat() const { return format; }

private:
    String format;
};

// A slice that always shows its label; its range is the unit range.
template <typename T>
class LabeledParameterRangeSlice : public ParameterRangeSlice<T>
{
public:
    LabeledParameterRangeSlice(T start, T end, bool isLast, const String& label);

    String getText(T normalised) const override;
    String getTextWithLabel(T normalised) const override;
};

extern template class ParameterRangeSlice<float>;
extern template class NumericParameterRangeSlice<float>;
extern template class LabeledParameterRangeSlice<float>;

} // namespace tarvex
