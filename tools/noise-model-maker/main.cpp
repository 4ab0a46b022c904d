// Builds the noise-suppression model: a recurrent network in the RNNoise text format that FFmpeg's
// "arnndn" filter runs. Its weights are not learnt but constructed, layer by layer, so that the
// network is a classic spectral noise suppressor:
//   input dense   band log-energies from the filter's cepstral features (an inverse DCT);
//   vad GRU       one idle neuron (the format requires the layer);
//   noise GRU     per band a noise floor that follows the energy down fast and up slowly;
//   denoise GRU   per band the log ratio of energy to noise floor;
//   denoise dense the band gain, a sigmoid of that ratio.
// The few shaping constants below were chosen by running the filter on speech from espeak-ng mixed
// with generated white and pink noise and keeping the best signal-to-noise gain (the options
// below override them for such runs).
//
// noise-model-maker [--model FILE] [--cpp FILE] [--threshold L0] [--slope B] [--rise A] [--hold C]
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kBands = 22;
constexpr int kFeatures = 42;
constexpr int kVad = 1;
constexpr double kScale = 256.0; // the format's fixed point: weight = value / 256
constexpr int kTanh = 0, kSigmoid = 1, kRelu = 2;

struct Shape {
    double unitsPerDecade = 4.0; // K: dense outputs are K × (log10 energy + 2)
    double ceiling = 40.0; // M: the noise state holds M − floor, so it starts at the ceiling
    double rise = 3.3; // noise floor update-gate slope per decade of energy above the floor
    double hold = 2.6; // update-gate bias at the floor: how slowly the floor creeps up
    double offset = 8.0; // D: keeps the log ratio positive down to −2 decades
    double threshold = 0.6; // L0: decades above the floor where the gain is one half
    double slope = 6.0; // B: gain sigmoid slope per decade
};

int Q(double value)
{
    return static_cast<int>(std::lround(value * kScale));
}

// Row b of the inverse DCT that the filter's features came through, with the three-frame sums of
// the first six coefficients averaged.
double CepstrumWeight(int coefficient, int band)
{
    double weight = std::sqrt(2.0 / kBands) * std::cos((band + 0.5) * coefficient * M_PI / kBands);
    if (coefficient == 0)
        weight *= std::sqrt(0.5);
    return coefficient < 6 ? weight / 3.0 : weight;
}

// The constant the filter subtracted from the first two coefficients, back in band terms (plus the
// 2 decades that keep energies positive).
double CepstrumBias(int band)
{
    const double c0 = std::sqrt(2.0 / kBands) * std::sqrt(0.5);
    const double c1 = std::sqrt(2.0 / kBands) * std::cos((band + 0.5) * M_PI / kBands);
    return 12.0 * c0 + 4.0 * c1 + 2.0;
}

std::string Join(const std::vector<int>& values)
{
    std::ostringstream text;
    for (size_t i = 0; i < values.size(); ++i)
        text << (i ? " " : "") << values[i];
    return text.str();
}

struct Dense {
    int inputs, neurons, activation;
    std::vector<std::vector<double>> weights; // [input][neuron]
    std::vector<double> bias;
    Dense(int in, int out, int act) : inputs(in), neurons(out), activation(act), weights(in, std::vector<double>(out)), bias(out) {}
    void Write(std::vector<std::string>& lines) const
    {
        lines.push_back(std::to_string(inputs) + " " + std::to_string(neurons) + " " + std::to_string(activation));
        std::vector<int> flat;
        for (int j = 0; j < inputs; ++j)
            for (int i = 0; i < neurons; ++i)
                flat.push_back(Q(weights[j][i]));
        lines.push_back(Join(flat));
        flat.clear();
        for (double b : bias)
            flat.push_back(Q(b));
        lines.push_back(Join(flat));
    }
};

struct Gru {
    int inputs, neurons, activation;
    // [gate z, r, h][input][neuron]
    std::vector<std::vector<std::vector<double>>> input, recurrent;
    std::vector<std::vector<double>> bias; // [gate][neuron]
    Gru(int in, int out, int act)
        : inputs(in), neurons(out), activation(act),
          input(3, std::vector<std::vector<double>>(in, std::vector<double>(out))),
          recurrent(3, std::vector<std::vector<double>>(out, std::vector<double>(out))),
          bias(3, std::vector<double>(out))
    {
    }
    void Write(std::vector<std::string>& lines) const
    {
        lines.push_back(std::to_string(inputs) + " " + std::to_string(neurons) + " " + std::to_string(activation));
        std::vector<int> flat;
        for (int k = 0; k < inputs; ++k)
            for (int gate = 0; gate < 3; ++gate)
                for (int j = 0; j < neurons; ++j)
                    flat.push_back(Q(input[gate][k][j]));
        lines.push_back(Join(flat));
        flat.clear();
        for (int k = 0; k < neurons; ++k)
            for (int gate = 0; gate < 3; ++gate)
                for (int j = 0; j < neurons; ++j)
                    flat.push_back(Q(recurrent[gate][k][j]));
        lines.push_back(Join(flat));
        flat.clear();
        for (int gate = 0; gate < 3; ++gate)
            for (int j = 0; j < neurons; ++j)
                flat.push_back(Q(bias[gate][j]));
        lines.push_back(Join(flat));
    }
};

std::vector<std::string> BuildModel(const Shape& s)
{
    const double K = s.unitsPerDecade;
    std::vector<std::string> lines{"rnnoise-nu model file version 1"};

    Dense inputDense(kFeatures, kBands, kRelu);
    for (int b = 0; b < kBands; ++b) {
        for (int i = 0; i < kBands; ++i)
            inputDense.weights[i][b] = K * CepstrumWeight(i, b);
        inputDense.bias[b] = K * CepstrumBias(b);
    }
    inputDense.Write(lines);

    Gru vad(kBands, kVad, kTanh);
    vad.Write(lines);

    // Noise floor n = M − s. Update gate: sigmoid(rise/K × (d − n) + hold); candidate: M − d.
    Gru noise(kBands + kVad + kFeatures, kBands, kRelu);
    const double alpha = s.rise / K;
    for (int b = 0; b < kBands; ++b) {
        noise.input[0][b][b] = alpha;
        noise.recurrent[0][b][b] = alpha;
        noise.bias[0][b] = s.hold - alpha * s.ceiling;
        noise.input[2][b][b] = -1.0;
        noise.bias[2][b] = s.ceiling;
    }
    noise.Write(lines);

    // Log ratio of energy to floor, in dense units plus the offset: d − (M − s) + D, from the raw
    // features again (the layer does not see the input dense output). No memory: update gate 0.
    Gru denoise(kVad + kBands + kFeatures, kBands, kRelu);
    for (int b = 0; b < kBands; ++b) {
        denoise.bias[0][b] = -16.0;
        for (int i = 0; i < kBands; ++i)
            denoise.input[2][kVad + kBands + i][b] = K * CepstrumWeight(i, b);
        denoise.input[2][kVad + b][b] = 1.0;
        denoise.bias[2][b] = K * CepstrumBias(b) - s.ceiling + s.offset;
    }
    denoise.Write(lines);

    // Gain: sigmoid(slope × (ratio in decades − threshold)).
    Dense output(kBands, kBands, kSigmoid);
    for (int b = 0; b < kBands; ++b) {
        output.weights[b][b] = s.slope / K;
        output.bias[b] = -s.slope * (s.offset / K + s.threshold);
    }
    output.Write(lines);

    Dense vadOutput(kVad, 1, kSigmoid);
    vadOutput.Write(lines);
    return lines;
}

void WriteCpp(const std::vector<std::string>& lines, const std::string& path)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "// Generated by tools/noise-model-maker at build time; do not edit.\n"
           "#include \"audio/NoiseSuppressionModels.h\"\n\n"
           "namespace Halvoren::NoiseSuppressionModels {\n\n"
           "namespace {\nconst char* const kArnndnStdPieces[] = {\n";
    for (const std::string& line : lines)
        out << "    \"" << line << "\\n\",\n";
    out << "};\n} // namespace\n\n"
           "const std::string& GetArnndnStdModel()\n{\n"
           "    static const std::string model = [] {\n"
           "        std::string text;\n"
           "        for (const char* piece : kArnndnStdPieces)\n"
           "            text += piece;\n"
           "        return text;\n"
           "    }();\n"
           "    return model;\n}\n\n} // namespace Halvoren::NoiseSuppressionModels\n";
}

} // namespace

int main(int argc, char** argv)
{
    Shape shape;
    std::string modelPath, cppPath;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        const char* value = argv[i + 1];
        if (option == "--model")
            modelPath = value;
        else if (option == "--cpp")
            cppPath = value;
        else if (option == "--threshold")
            shape.threshold = std::atof(value);
        else if (option == "--slope")
            shape.slope = std::atof(value);
        else if (option == "--rise")
            shape.rise = std::atof(value);
        else if (option == "--hold")
            shape.hold = std::atof(value);
        else {
            std::cerr << "unknown option " << option << "\n";
            return 2;
        }
    }
    const std::vector<std::string> lines = BuildModel(shape);
    if (!modelPath.empty()) {
        std::ofstream out(modelPath, std::ios::binary | std::ios::trunc);
        for (const std::string& line : lines)
            out << line << "\n";
    }
    if (!cppPath.empty())
        WriteCpp(lines, cppPath);
    if (modelPath.empty() && cppPath.empty())
        for (const std::string& line : lines)
            std::cout << line << "\n";
    return 0;
}
