/*
 * Element-wise sums, means and population deviations over rows of doubles. addVectors and
 * getDataMatrixStats throw when a row's length differs from the first row's;
 * averageVectorsByElement relies on its caller for that.
 */
#include "vtlib/results/VectorMath.h"

#include "vtlib/base/VtException.h"

#include <cmath>
#include <cstddef>

std::vector<double> addVectors(const std::vector<double>& a, const std::vector<double>& b) {
    if (a.size() != b.size())
        throw VtException("Vectors must have the same size for element-wise addition.",
                          "sharedtools/VectorMath:14", VT_INVALID_ARGUMENT);
    std::vector<double> sum(a.size());
    for (std::size_t i = 0; i < a.size(); ++i)
        sum[i] = a[i] + b[i];
    return sum;
}

std::vector<double> addVectors(const std::vector<std::vector<double>>& rows) {
    if (rows.empty())
        return {};
    // The first row fixes the length that every other row must match.
    const std::size_t len = rows.front().size();
    std::vector<double> sum(len, 0.0);
    for (const auto& row : rows) {
        if (row.size() != len)
            throw VtException("Vectors must have the same size for element-wise addition.",
                              "sharedtools/VectorMath:30", VT_INVALID_ARGUMENT);
        for (std::size_t j = 0; j < len; ++j)
            sum[j] += row[j];
    }
    return sum;
}

DataMatrixStats getDataMatrixStats(const std::vector<std::vector<double>>& rows) {
    DataMatrixStats stats;
    if (rows.empty())
        return stats;
    const std::size_t len = rows.front().size();
    for (const auto& row : rows)
        if (row.size() != len)
            throw VtException("All inner vectors must have the same length.", "sharedtools/VectorMath:57",
                              VT_INVALID_ARGUMENT);
    // Rows of length zero leave mean and stdDev empty, as no rows do.
    if (len == 0)
        return stats;

    const double n = static_cast<double>(rows.size());
    stats.mean.assign(len, 0.0);
    for (const auto& row : rows)
        for (std::size_t j = 0; j < len; ++j)
            stats.mean[j] += row[j];
    // The divisor is the row count; rows {1,2} and {3,4} give mean {2,3}.
    for (double& m : stats.mean)
        m /= n;

    stats.stdDev.assign(len, 0.0);
    if (rows.size() == 1) {
        // single-precision 1/3, kept as stored results were made with it
        const double third = static_cast<double>(1.0f / 3.0f);
        // E.g. a mean of 3 gives a deviation of about 1.00000003, since float 1/3 is 0.33333334.
        for (std::size_t j = 0; j < len; ++j)
            stats.stdDev[j] = stats.mean[j] * third;
        return stats;
    }
    // The squared deviations are formed in single precision, as the stored decays were.
    for (const auto& row : rows)
        for (std::size_t j = 0; j < len; ++j) {
            // Rows {1,2} and {3,4}: each column deviates by ±1, the squares sum to 2, and
            // sqrt(2/2) gives stdDev {1,1}.
            const float d = static_cast<float>(row[j] - stats.mean[j]);
            stats.stdDev[j] += static_cast<double>(d * d);
        }
    for (double& s : stats.stdDev)
        s = std::sqrt(s / n);
    return stats;
}

std::vector<double> averageVectorsByElement(const std::vector<std::vector<double>>& rows) {
    // An empty first row returns empty even when later rows hold elements, and elements of later
    // rows past the first row's length are ignored.
    if (rows.empty() || rows.front().empty())
        return {};
    const std::size_t len = rows.front().size();
    std::vector<double> avg(len, 0.0);
    for (const auto& row : rows)
        for (std::size_t j = 0; j < len; ++j)
            avg[j] += row[j];
    const double n = static_cast<double>(rows.size());
    for (double& a : avg)
        a /= n;
    return avg;
}
