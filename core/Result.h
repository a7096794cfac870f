#pragma once

#include "core/String.h"

#include <ostream>

namespace tarvex {

// Outcome of a fallible operation: a success flag and a message. Success
// carries "OK" unless the operation says otherwise.
class Result
{
public:
    Result(bool success, const String& message) : success(success), message(message) {}

    static Result fail(const String& message) { return Result(false, message); }

    // The process-wide constants: success with "OK", failure with "KO".
    static const Result& ok();
    static const Result& ko();

    bool isOK() const { return success; }
    const String& getMessage() const { return message; }

    // "Result Status: SUCCESS, Message: ..." or "Result Status: FAILURE, Message: ...".
    String toString() const;

private:
    bool success;
    String message;
};

std::ostream& operator<<(std::ostream& stream, const Result& result);

} // namespace tarvex
