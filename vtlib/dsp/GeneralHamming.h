#pragma once

#include <vector>

// Symmetric generalised Hamming window: w_i = alpha - (1 - alpha) cos(2 pi i / (N - 1)).
// Needs N >= 2 (N = 1 divides by zero).
class GeneralHamming {
public:
    GeneralHamming(unsigned int N, double alpha);

    void init(unsigned int N, double alpha);
    const GeneralHamming& get_values() const { return *this; }
    double getSum() const { return windowSum; }
    double getSumOfSquares() const { return windowSumOfSquares; }

    std::vector<double> windowValues;
    double windowSum = 0;
    double windowSumOfSquares = 0;
};
