#pragma once

#include <QString>

// A certificate authority and a broker certificate for 127.0.0.1 signed by it, plus a second,
// unrelated authority, made with the openssl command in the test's folder.
struct TestCertificates {
    QString caFile;
    QString otherCaFile;
    QString serverCert;
    QString serverKey;

    // False with the reason in `error` when the openssl command is missing or fails.
    bool make(const QString& folder, QString* error);
};
