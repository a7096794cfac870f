#pragma once

#include "core/Result.h"
#include "core/String.h"

#include <cstdint>

namespace tarvex {

// A sink of bytes. Binary values are written in the machine's byte order
// (little-endian); text writes go through writeText without UTF-16.
class OutputStream
{
public:
    virtual ~OutputStream() = default;

    virtual bool write(const void* data, int64_t size) = 0;
    virtual void flush() = 0;
    virtual int64_t getPosition() = 0;
    virtual bool setPosition(int64_t position) = 0;

    // Lone line feeds become "\r\n". In UTF-16 every character is one
    // little-endian unit (a surrogate pair above U+FFFF), optionally after
    // the byte order mark 0xFF 0xFE.
    virtual bool writeText(const String& text, bool asUTF16, bool writeByteOrderMark);

    virtual bool writeChar(char value);
    virtual bool writeShort(int16_t value);
    virtual bool writeUShort(uint16_t value);
    virtual bool writeInt(int32_t value);
    virtual bool writeUInt(uint32_t value);
    virtual bool writeInt64(int64_t value);
    virtual bool writeUInt64(uint64_t value);
    virtual bool writeFloat(float value);
    virtual bool writeDouble(double value);
    virtual bool writeBool(bool value);
    virtual bool writeByte(uint8_t value);
    // Without the terminating zero.
    virtual bool writeString(const char* text);

    virtual OutputStream& operator<<(bool value);
    virtual OutputStream& operator<<(short value);
    virtual OutputStream& operator<<(int value);
    virtual OutputStream& operator<<(long value);
    virtual OutputStream& operator<<(long long value);
    virtual OutputStream& operator<<(unsigned short value);
    virtual OutputStream& operator<<(unsigned int value);
    virtual OutputStream& operator<<(unsigned long value);
    virtual OutputStream& operator<<(unsigned long long value);
    virtual OutputStream& operator<<(float value);
    virtual OutputStream& operator<<(double value);
    virtual OutputStream& operator<<(char value);
    virtual OutputStream& operator<<(wchar_t value);
    virtual OutputStream& operator<<(const char* text);
    virtual OutputStream& operator<<(const String& text);

    // "OK" until the first failure, which it then keeps.
    const Result& getStatus() const { return status; }

protected:
    void setFailure(const String& message);
    void resetStatus() { status = Result::ok(); }

private:
    Result status = Result::ok();
};

} // namespace tarvex
