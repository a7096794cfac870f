/*
 * Builds the built-in cabinets' impulse responses from analog prototypes. builtInCabinets() holds
 * the fixed table and findBuiltInCabinet() looks entries up by name. cabinetMagnitude() multiplies
 * the prototype sections' complex responses at one frequency. renderCabinet() samples that
 * magnitude on a dense FFT grid and turns its logarithm into a real cepstrum. It folds that into
 * the minimum-phase cepstrum, then exponentiates and transforms back to a truncated, faded impulse
 * response.
 */
#include "rig/BuiltInCabinets.h"

#include "rig/Fftw.h"

#include <fftw3.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <complex>
#include <memory>

namespace tarvex {

namespace {

using Complex = std::complex<double>;

// Second-order high-pass: s^2 / (s^2 + s w0/Q + w0^2).
Complex highPass2(Complex s, double w0, double q)
{
    return s * s / (s * s + s * w0 / q + w0 * w0);
}

// First-order high-pass: s / (s + w0).
Complex highPass1(Complex s, double w0)
{
    return s / (s + w0);
}

// First-order low-pass: w0 / (s + w0).
Complex lowPass1(Complex s, double w0)
{
    return w0 / (s + w0);
}

// Peaking resonance: (s^2 + s A w0/Q + w0^2) / (s^2 + s w0/(A Q) + w0^2),
// A = 10^(dB/40): +dB at w0, unity far from it.
Complex peaking(Complex s, double w0, double gainDb, double q)
{
    const double a = std::pow(10.0, gainDb / 40.0);
    // At s = j·w0 the s^2 + w0^2 terms cancel and the ratio is (A/Q)/(1/(AQ)) = A^2 = 10^(dB/20):
    // +4 dB gives A ≈ 1.259 and a gain of about 1.585.
    return (s * s + s * a * w0 / q + w0 * w0) / (s * s + s * w0 / (a * q) + w0 * w0);
}

double angular(double hz)
{
    return 2.0 * M_PI * hz;
}

bool equalIgnoringCase(const std::string& a, const char* b)
{
    const std::string other(b);
    // The size check comes first so std::equal never reads past the end of other; the unsigned
    // char casts keep std::tolower defined for bytes above 127.
    return a.size() == other.size() && std::equal(a.begin(), a.end(), other.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// fftwf_malloc returns memory aligned for FFTW's SIMD code and must be released with fftwf_free,
// so the arrays carry this deleter instead of delete[].
struct FftwFree
{
    void operator()(void* p) const { fftwf_free(p); }
};

template <typename T> std::unique_ptr<T[], FftwFree> fftwArray(size_t count)
{
    return std::unique_ptr<T[], FftwFree>(static_cast<T*>(fftwf_malloc(sizeof(T) * count)));
}

} // namespace

const std::vector<CabinetModel>& builtInCabinets()
{
    // Voiced from what guitar speakers do (see doc/cabinets.md for the plots).
    static const std::vector<CabinetModel> models = {
        { "4x12 Closed", 95.0, 1.3, 0.0, 5200.0, 0.0,
          { { 1200.0, -2.0, 1.5 }, { 2000.0, 4.0, 2.5 }, { 2800.0, -5.0, 3.5 }, { 3600.0, 5.0, 3.0 },
            { 4600.0, -3.0, 4.0 } } },
        { "4x12 Closed Off-Axis", 95.0, 1.3, 0.0, 5200.0, 2800.0,
          { { 1200.0, -2.0, 1.5 }, { 2000.0, 4.0, 2.5 }, { 2800.0, -5.0, 3.5 }, { 3600.0, 5.0, 3.0 },
            { 4600.0, -3.0, 4.0 } } },
        { "2x12 Open", 85.0, 0.8, 140.0, 5200.0, 0.0,
          { { 1500.0, 3.0, 2.0 }, { 2400.0, -4.0, 3.0 }, { 3200.0, 6.0, 3.0 }, { 4300.0, -5.0, 4.0 },
            { 4800.0, 2.0, 4.0 } } },
        { "1x12 Combo", 110.0, 1.0, 110.0, 5000.0, 0.0,
          { { 1000.0, 2.0, 1.5 }, { 1900.0, 3.0, 2.0 }, { 2700.0, -4.0, 3.0 }, { 3800.0, 4.0, 3.0 } } },
    };
    return models;
}

const CabinetModel* findBuiltInCabinet(const std::string& name)
{
    for (const CabinetModel& model : builtInCabinets())
        if (equalIgnoringCase(name, model.name))
            return &model;
    return nullptr;
}

double cabinetMagnitude(const CabinetModel& model, double hz)
{
    const Complex s(0.0, angular(hz));
    Complex h = highPass2(s, angular(model.resonanceHz), model.resonanceQ);
    if (model.openBackHz > 0.0)
        h *= highPass1(s, angular(model.openBackHz));
    // Fourth-order Butterworth: two sections with Q 0.541 and 1.307.
    const double w = angular(model.lowPassHz);
    h *= w * w / (s * s + s * w / 0.5412 + w * w);
    h *= w * w / (s * s + s * w / 1.3066 + w * w);
    if (model.offAxisHz > 0.0)
        h *= lowPass1(s, angular(model.offAxisHz));
    for (const CabinetModel::Resonance& r : model.breakUp)
        h *= peaking(s, angular(r.hz), r.gainDb, r.q);
    return std::abs(h);
}

ImpulseResponse renderCabinet(const CabinetModel& model, double sampleRate)
{
    makeFftwPlannerThreadSafe();
    // Long enough that the cepstrum's folding leaves no audible alias.
    size_t n = 16384;
    // Doubles from 16384 until n reaches 0.34 times the rate: at 48 kHz 16320 < 16384 keeps n at
    // 16384, at 96 kHz n becomes 32768.
    while (static_cast<double>(n) < 0.34 * sampleRate)
        n *= 2;
    // A real transform of n points has n/2 + 1 distinct bins; bin k sits at k·rate/n, about 2.93
    // Hz apart for 16384 points at 48 kHz.
    const size_t bins = n / 2 + 1;
    auto spectrum = fftwArray<fftwf_complex>(bins);
    auto cepstrum = fftwArray<float>(n);

    // Log magnitude -> real cepstrum.
    const float floorLog = std::log(1e-6f);
    for (size_t k = 0; k < bins; ++k)
    {
        const double magnitude = cabinetMagnitude(model, k * sampleRate / static_cast<double>(n));
        // The log is clamped at log(1e-6), -120 dB; at bin 0 the second-order high-pass makes the
        // magnitude exactly 0, and the clamp replaces the resulting minus infinity.
        spectrum[k][0] = std::max(floorLog, static_cast<float>(std::log(magnitude)));
        spectrum[k][1] = 0.0f;
    }
    // FFTW_ESTIMATE plans without touching the arrays, so the spectrum filled above survives
    // planning; the inverse plan is executed twice on the same arrays.
    fftwf_plan inverse = fftwf_plan_dft_c2r_1d(static_cast<int>(n), spectrum.get(), cepstrum.get(), FFTW_ESTIMATE);
    fftwf_plan forward = fftwf_plan_dft_r2c_1d(static_cast<int>(n), cepstrum.get(), spectrum.get(), FFTW_ESTIMATE);
    fftwf_execute(inverse);

    // Fold the anti-causal half onto the causal one: the minimum-phase cepstrum.
    const float scale = 1.0f / static_cast<float>(n);
    // FFTW's transforms are unnormalised, so the inverse's output is n times the cepstrum; bins 0
    // and n/2 are kept once and the bins between them doubled.
    cepstrum[0] *= scale;
    for (size_t i = 1; i < n / 2; ++i)
        cepstrum[i] *= 2.0f * scale;
    cepstrum[n / 2] *= scale;
    std::fill(cepstrum.get() + n / 2 + 1, cepstrum.get() + n, 0.0f);

    // Back to the spectrum, exponentiated, and to time.
    fftwf_execute(forward);
    for (size_t k = 0; k < bins; ++k)
    {
        const std::complex<float> value = std::exp(std::complex<float>(spectrum[k][0], spectrum[k][1]));
        spectrum[k][0] = value.real();
        spectrum[k][1] = value.imag();
    }
    fftwf_execute(inverse);
    fftwf_destroy_plan(inverse);
    fftwf_destroy_plan(forward);

    // About 85 ms, the last quarter faded out with a half cosine.
    const size_t length = static_cast<size_t>(std::lround(0.085 * sampleRate));
    const size_t fadeStart = length * 3 / 4;
    ImpulseResponse response;
    response.name = model.name;
    response.sampleRate = sampleRate;
    response.channels.assign(1, std::vector<float>(length));
    std::vector<float>& samples = response.channels[0];
    for (size_t i = 0; i < length; ++i)
    {
        // The second inverse is unnormalised too, hence another 1/n.
        float value = cepstrum[i] * scale;
        if (i >= fadeStart)
            value *= static_cast<float>(0.5 + 0.5 * std::cos(M_PI * (i - fadeStart) / (length - fadeStart)));
        samples[i] = value;
    }
    return response;
}

} // namespace tarvex
