#pragma once

#include <Eigen/Core>

#include <complex>

// 7x7 cross-power matrix of Ex, Ey, Hx, Hy, Hz, Rx, Ry (rows and columns in that
// order): element (i, j) is the mean of X_i * conj(X_j), so the matrix is Hermitian.
// Stored column by column.
using MatrixMT = Eigen::Matrix<std::complex<double>, 7, 7>;
