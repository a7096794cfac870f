/*
 * Provides the two shared Result constants as function-local statics, built on first call, and the
 * text form used by toString and by stream output.
 */
#include "core/Result.h"

namespace tarvex {

const Result& Result::ok()
{
    static const Result instance(true, "OK");
    return instance;
}

const Result& Result::ko()
{
    static const Result instance(false, "KO");
    return instance;
}

String Result::toString() const
{
    const String prefix(success ? "Result Status: SUCCESS, Message: " : "Result Status: FAILURE, Message: ");
    return prefix + message;
}

std::ostream& operator<<(std::ostream& stream, const Result& result)
{
    return stream << result.toString();
}

} // namespace tarvex
