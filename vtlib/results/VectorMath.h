#pragma once

#include <vector>

// Per-column statistics of a list of equal-length vectors (rows).
struct DataMatrixStats {
    std::vector<double> mean;
    std::vector<double> stdDev;
};

// Element-wise a + b. Throws VtException (invalid argument) when the lengths differ.
std::vector<double> addVectors(const std::vector<double>& a, const std::vector<double>& b);

// Element-wise sum of all rows; empty for an empty list. Throws VtException when a row's
// length differs from the first row's.
std::vector<double> addVectors(const std::vector<std::vector<double>>& rows);

// Per-column mean and population standard deviation (divisor N). A single row has no
// spread to measure, so its deviation is a third of its mean: TDEM gate spreads read that
// as a ±33 % error bar. Throws VtException when the rows differ in length.
DataMatrixStats getDataMatrixStats(const std::vector<std::vector<double>>& rows);

// Per-column mean over the first L elements of every row, L the first row's length.
// Every row must have at least L elements.
std::vector<double> averageVectorsByElement(const std::vector<std::vector<double>>& rows);
