// tarvex-embed-resources <out.cpp> <table> <blob-dir> <file>...
//
// Build step of cmake/TarvexResources.cmake. Each file that Cairo decodes as
// a PNG becomes a blob of ready pixels (gui/kit/RawBitmap.h), so that opening
// an editor decodes nothing; any other file is kept byte for byte (the kit
// then reports it as no picture at run time). The generated source pulls the
// blobs in with the assembler's .incbin, which takes megabytes in no time,
// and registers the table with Bitmap when the binary loads. A picture for
// scaled screens (its name has "@", as in Name@2x.png) goes in packed in bands
// (see RawBitmapHeader), unpacked by the editor only where it draws, unless
// it packs too poorly to be worth unpacking.

#include "gui/kit/RawBitmap.h"

#include <cairo.h>
#include <zstd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using tarvex::RawBitmapHeader;

bool readFile(const std::string& path, std::string& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return static_cast<bool>(out);
}

struct Reader
{
    const std::string& bytes;
    size_t position;
};

cairo_status_t readPng(void* closure, unsigned char* out, unsigned int length)
{
    auto* reader = static_cast<Reader*>(closure);
    if (reader->bytes.size() - reader->position < length)
        return CAIRO_STATUS_READ_ERROR;
    std::memcpy(out, reader->bytes.data() + reader->position, length);
    reader->position += length;
    return CAIRO_STATUS_SUCCESS;
}

constexpr uint32_t packedBandRows = 32;
constexpr size_t minimumPackRatio = 5;

// Bands of rows, each row as differences from the pixel to the left, each
// band one zstd frame with its checksum; false when zstd fails.
bool pack(const unsigned char* pixels, const RawBitmapHeader& header, std::string& out)
{
    const uint32_t rows = static_cast<uint32_t>(header.height);
    const uint32_t bands = (rows + packedBandRows - 1) / packedBandRows;
    const size_t stride = static_cast<size_t>(header.stride);
    std::vector<uint32_t> offsets(1, 0);
    std::string streams;
    std::vector<unsigned char> band;
    std::vector<unsigned char> packed;
    ZSTD_CCtx* context = ZSTD_createCCtx();
    if (context == nullptr)
        return false;
    ZSTD_CCtx_setParameter(context, ZSTD_c_compressionLevel, 19);
    ZSTD_CCtx_setParameter(context, ZSTD_c_checksumFlag, 1);
    for (uint32_t b = 0; b < bands; ++b)
    {
        const uint32_t first = b * packedBandRows;
        const uint32_t count = std::min(packedBandRows, rows - first);
        band.assign(pixels + first * stride, pixels + (first + count) * stride);
        for (uint32_t r = 0; r < count; ++r)
        {
            unsigned char* row = band.data() + r * stride;
            for (size_t i = stride; i-- > 4;)
                row[i] = static_cast<unsigned char>(row[i] - row[i - 4]);
        }
        packed.resize(ZSTD_compressBound(band.size()));
        const size_t length = ZSTD_compress2(context, packed.data(), packed.size(), band.data(), band.size());
        if (ZSTD_isError(length))
        {
            ZSTD_freeCCtx(context);
            return false;
        }
        streams.append(reinterpret_cast<const char*>(packed.data()), length);
        offsets.push_back(static_cast<uint32_t>(streams.size()));
    }
    ZSTD_freeCCtx(context);
    RawBitmapHeader packedHeader = header;
    packedHeader.bandRows = packedBandRows;
    packedHeader.bandCount = bands;
    out.assign(reinterpret_cast<const char*>(&packedHeader), sizeof(packedHeader));
    out.append(reinterpret_cast<const char*>(offsets.data()), offsets.size() * sizeof(uint32_t));
    out.append(streams);
    return true;
}

// The picture as Cairo loads it (premultiplied, Cairo's row stride), behind a
// RawBitmapHeader, packed when asked; false when the bytes are not a PNG
// Cairo decodes.
bool toRawBitmap(const std::string& png, bool packed, std::string& raw)
{
    Reader reader {png, 0};
    cairo_surface_t* surface = cairo_image_surface_create_from_png_stream(readPng, &reader);
    bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
    if (ok)
    {
        cairo_surface_flush(surface);
        RawBitmapHeader header {};
        header.magic = RawBitmapHeader::magicValue;
        header.format = cairo_image_surface_get_format(surface);
        header.width = cairo_image_surface_get_width(surface);
        header.height = cairo_image_surface_get_height(surface);
        header.stride = cairo_image_surface_get_stride(surface);
        ok = header.width > 0 && header.height > 0;
        if (ok)
        {
            const size_t rawSize = static_cast<size_t>(header.stride) * static_cast<size_t>(header.height);
            // Unpacking costs time for every byte as the editor opens; a
            // picture that packs to less than a fifth (filmstrips of mostly
            // unseen frames, shadows and flat parts) is worth it, a noisy
            // texture is cheaper to carry ready.
            if (packed)
                ok = pack(cairo_image_surface_get_data(surface), header, raw) && raw.size() < rawSize / minimumPackRatio;
            if (!packed || !ok)
            {
                ok = true;
                raw.assign(reinterpret_cast<const char*>(&header), sizeof(header));
                raw.append(reinterpret_cast<const char*>(cairo_image_surface_get_data(surface)), rawSize);
            }
        }
    }
    cairo_surface_destroy(surface);
    return ok;
}

// Names and paths go into C++ and assembler string literals unescaped.
bool plainText(const std::string& s)
{
    for (char c : s)
        if (c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20)
            return false;
    return !s.empty();
}

bool plainIdentifier(const std::string& s)
{
    for (char c : s)
        if (!(c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
            return false;
    return !s.empty() && !(s[0] >= '0' && s[0] <= '9');
}

std::string baseName(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

struct Blob
{
    std::string name;
    std::string path;
    std::string symbol;
    size_t size;
};

std::string generatedSource(const std::string& table, const std::vector<Blob>& blobs)
{
    std::string s = "// Generated by tarvex-embed-resources from " + table + "'s files; do not edit.\n"
                    "#include \"gui/kit/Bitmap.h\"\n\n"
                    "#include <cstddef>\n\n"
                    "// Local symbols, 16-byte aligned, in read-only data: nothing of them is exported.\n"
                    "__asm__(\".pushsection .rodata.tarvexResources_"
                    + table + ",\\\"a\\\",@progbits\\n\"\n";
    for (const Blob& blob : blobs)
        s += "        \".balign 16\\n\"\n        \"" + blob.symbol + ":\\n\"\n        \".incbin \\\"" + blob.path
             + "\\\"\\n\"\n";
    s += "        \".popsection\\n\");\n\nextern \"C\" {\n";
    for (const Blob& blob : blobs)
        s += "__attribute__((visibility(\"hidden\"))) extern const unsigned char " + blob.symbol + "[];\n";
    s += "}\n\nnamespace {\nconst tarvex::EmbeddedResource entries[] = {\n";
    for (const Blob& blob : blobs)
        s += "    {\"" + blob.name + "\", " + blob.symbol + ", " + std::to_string(blob.size) + "},\n";
    s += "};\n} // namespace\n\n"
         "bool tarvexResources_"
         + table
         + "()\n{\n"
           "    static const bool registered = tarvex::Bitmap::registerResources(entries, sizeof(entries) / "
           "sizeof(entries[0]));\n"
           "    return registered;\n}\n\n"
           "namespace {\n"
           "// Registers the table when the binary loads, whether or not anyone calls the function.\n"
           "const bool registeredAtLoad = tarvexResources_"
         + table + "();\n} // namespace\n";
    return s;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 5)
    {
        std::fprintf(stderr, "usage: %s <out.cpp> <table> <blob-dir> <file>...\n", argv[0]);
        return 2;
    }
    const std::string output = argv[1];
    const std::string table = argv[2];
    const std::string blobDir = argv[3];
    if (!plainIdentifier(table) || !plainText(blobDir))
    {
        std::fprintf(stderr, "%s: table or blob directory name unusable in a source\n", argv[0]);
        return 2;
    }
    std::vector<Blob> blobs;
    for (int i = 4; i < argc; ++i)
    {
        Blob blob;
        blob.name = baseName(argv[i]);
        blob.symbol = "tarvexResource_" + table + "_" + std::to_string(blobs.size());
        blob.path = blobDir + "/" + blob.symbol + ".bin";
        if (!plainText(blob.name))
        {
            std::fprintf(stderr, "%s: %s: file name unusable in a source\n", argv[0], argv[i]);
            return 1;
        }
        std::string bytes;
        if (!readFile(argv[i], bytes))
        {
            std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[i]);
            return 1;
        }
        std::string raw;
        if (toRawBitmap(bytes, blob.name.find('@') != std::string::npos, raw))
            bytes.swap(raw);
        else
            std::fprintf(stderr, "%s: note: %s is not a PNG Cairo decodes; compiled in as it is\n", argv[0],
                         blob.name.c_str());
        blob.size = bytes.size();
        if (!writeFile(blob.path, bytes))
        {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], blob.path.c_str());
            return 1;
        }
        blobs.push_back(blob);
    }
    if (!writeFile(output, generatedSource(table, blobs)))
    {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], output.c_str());
        return 1;
    }
    return 0;
}
