// tarvex-cabinet-curves: the built-in cabinets' magnitude responses as CSV, the
// model's and the rendered impulse response's side by side, for
// tools/cabinet/plot_cabinets.py and doc/cabinets.md; or the cabinets'
// parameters as the document's table.

#include "rig/BuiltInCabinets.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace tarvex;

namespace {

constexpr double kPi = 3.14159265358979323846;
// Every cabinet is rendered and measured at this one rate.
constexpr double kRate = 48000.0;
constexpr double kLowHz = 20.0, kHighHz = 20000.0;
// A point every 1/24 octave: narrower than the sharpest break-up resonance.
constexpr int kPointsPerOctave = 24;

const char* const kUsage =
    "usage: tarvex-cabinet-curves [--table]\n"
    "\n"
    "Writes, for every built-in cabinet, the model's magnitude and that of its impulse\n"
    "response rendered at 48 kHz, in dB, from 20 Hz to 20 kHz, as CSV on standard output\n"
    "(cabinet,hz,model_db,rendered_db).\n"
    "  --table  print the cabinets' parameters as a Markdown table instead\n";

double decibels(double magnitude)
{
    // The floor keeps silence finite: a zero magnitude prints as -240 dB instead of minus
    // infinity.
    return 20.0 * std::log10(std::max(magnitude, 1e-12));
}

// The response's magnitude at `hz` by a DFT evaluated at exactly that
// frequency, so the grid needs no bins to fall on.
double measuredMagnitude(const std::vector<float>& samples, double rate, double hz)
{
    // Single-frequency DFT by recurrence: rotation is multiplied by e^(-i 2 pi hz / rate) each
    // sample instead of being recomputed. The unnormalised sum of an impulse response is its
    // transfer function at hz, so it compares directly with the model's magnitude.
    const std::complex<double> step = std::polar(1.0, -2.0 * kPi * hz / rate);
    std::complex<double> rotation = 1.0, sum = 0.0;
    for (float sample : samples) {
        sum += static_cast<double>(sample) * rotation;
        rotation *= step;
    }
    return std::abs(sum);
}

std::vector<double> grid()
{
    std::vector<double> hz;
    // log2(1000), about 9.97 octaves, times 24 rounds to 239 steps. That gives 240 points,
    // log-spaced from exactly 20 Hz to exactly 20 kHz.
    const int points = static_cast<int>(std::lround(std::log2(kHighHz / kLowHz) * kPointsPerOctave));
    for (int i = 0; i <= points; ++i)
        hz.push_back(kLowHz * std::pow(kHighHz / kLowHz, static_cast<double>(i) / points));
    return hz;
}

void writeCurves()
{
    std::printf("cabinet,hz,model_db,rendered_db\n");
    const std::vector<double> frequencies = grid();
    for (const CabinetModel& model : builtInCabinets()) {
        const ImpulseResponse response = renderCabinet(model, kRate);
        // Only the first channel of the rendered response is measured.
        for (double hz : frequencies)
            std::printf("%s,%.2f,%.3f,%.3f\n", model.name, hz, decibels(cabinetMagnitude(model, hz)),
                        decibels(measuredMagnitude(response.channels[0], kRate, hz)));
    }
}

std::string number(double value)
{
    char text[32];
    // %g drops trailing zeros: 100.0 prints as 100 and 0.70 as 0.7.
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

void writeTable()
{
    std::printf("| Cabinet | Resonance | Open back | Roll-off | Microphone | Break-up (Hz dB/Q) |\n"
                "|---|---|---|---|---|---|\n");
    for (const CabinetModel& model : builtInCabinets()) {
        std::string breakUp;
        for (const CabinetModel::Resonance& r : model.breakUp)
            breakUp += (breakUp.empty() ? "" : ", ") + number(r.hz) + " " + (r.gainDb > 0 ? "+" : "")
                       + number(r.gainDb) + "/" + number(r.q);
        std::printf("| %s | %s Hz, Q %s | %s | %s Hz | %s | %s |\n", model.name, number(model.resonanceHz).c_str(),
                    number(model.resonanceQ).c_str(),
                    model.openBackHz > 0.0 ? (number(model.openBackHz) + " Hz").c_str() : "closed",
                    number(model.lowPassHz).c_str(),
                    model.offAxisHz > 0.0 ? ("off axis, " + number(model.offAxisHz) + " Hz").c_str() : "on axis",
                    breakUp.c_str());
    }
}

} // namespace

int main(int argc, char** argv)
{
    // --table alone prints the table and no arguments print the CSV. --help or -h sends the usage
    // to stdout with status 0; anything else sends it to stderr with status 2.
    if (argc == 2 && std::strcmp(argv[1], "--table") == 0) {
        writeTable();
        return 0;
    }
    if (argc == 1) {
        writeCurves();
        return 0;
    }
    const bool help = argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0);
    std::fputs(kUsage, help ? stdout : stderr);
    return help ? 0 : 2;
}
