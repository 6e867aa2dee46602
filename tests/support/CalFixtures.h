/*
 * Builds calibration files as byte vectors by writing each field at a fixed offset. There are
 * three layouts: a universal file (a 256-byte header, then per-tag records with their response
 * blocks), a legacy receiver file (a 205-byte header, then fixed-size channel records) and a
 * legacy sensor file (a 256-byte header, then fixed-size axis records). Tests fill in the plain
 * structs with the values they want, and each byte function turns one struct into a file. pointsOf
 * samples a complex-valued response into the Point lists those structs hold.
 */
#pragma once

// Calibration files written byte by byte from their layouts (never through the library),
// so a test states exactly what the reader gets.

#include "support/SyntheticBytes.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace calfix {

struct Point {
    float f, re, im;
};

struct Response {
    std::string label = "LBL";
    std::vector<Point> points;
};

struct Tag {
    std::string tag;
    std::string board = "KBX06-B";
    std::vector<Response> responses;
};

struct UniversalFile {
    uint8_t fileType = 6; // 5 sensor, 6 receiver
    uint8_t fileVersion = 7;
    uint32_t timestamp = 1600000000;
    std::string instSerial = "1234";
    uint8_t receiverType = 1;
    std::string sensorSerial;
    std::string sensorType;
    uint8_t rating = 0;
    float latitude = 49.25f, longitude = -123.1f, altitude = 80.0f;
    std::string receiverModel = "ZMK03";
    std::string customCode;
    std::vector<Tag> tags; // written in this order
};

// Zero-fills the whole field before copying, so shorter text is padded with zeros, while text of
// width bytes or more is cut at width with no terminator: "1234" in a 10-byte field gives 4
// characters then 6 zero bytes.
inline void putText(uint8_t* p, const std::string& text, size_t width) {
    std::memset(p, 0, width);
    std::memcpy(p, text.data(), std::min(text.size(), width));
}

// Each point takes one 32-byte slot: the three floats sit at offsets 0, 4 and 8, marker bytes at
// 12 and 31, and all other bytes are zero.
inline void appendPoint(std::vector<uint8_t>& out, const Point& p) {
    uint8_t b[32] = {};
    orvtest::putF32(b, p.f);
    orvtest::putF32(b + 4, p.re);
    orvtest::putF32(b + 8, p.im);
    b[12] = 0xA5; // reserved bytes must survive a save
    b[31] = 0x5A;
    out.insert(out.end(), b, b + 32);
}

// The header stores its own length 256 at offset 2 and the tag count at 254. Each tag then adds a
// 72-byte record, and each of its responses a 12-byte header plus 32 bytes per point; one tag with
// one two-point response gives 256 + 72 + 12 + 64 = 404 bytes.
inline std::vector<uint8_t> universalBytes(const UniversalFile& u) {
    std::vector<uint8_t> out(256, 0);
    uint8_t* h = out.data();
    h[0] = u.fileType;
    h[1] = u.fileVersion;
    orvtest::putU16(h + 2, 256);
    orvtest::putU32(h + 4, u.timestamp);
    putText(h + 8, u.instSerial, 10);
    h[18] = u.receiverType;
    putText(h + 19, "TS-77", 10);
    putText(h + 59, u.sensorSerial, 10);
    putText(h + 69, u.sensorType, 10);
    h[109] = 2;
    h[110] = u.rating;
    orvtest::putF32(h + 111, u.latitude);
    orvtest::putF32(h + 115, u.longitude);
    orvtest::putF32(h + 119, u.altitude);
    putText(h + 125, u.receiverModel, 8);
    putText(h + 133, u.customCode, 10);
    h[200] = 0x77; // reserved
    orvtest::putU16(h + 254, static_cast<uint16_t>(u.tags.size()));
    uint8_t index = 0;
    for (const Tag& t : u.tags) {
        uint8_t rec[72] = {};
        putText(rec, "SER", 10);
        putText(rec + 10, t.board, 10);
        putText(rec + 20, "X", 10);
        putText(rec + 30, t.tag, 8);
        // The index counts tags from 0 in the order of u.tags.
        rec[38] = index++;
        rec[50] = 0x3C; // not interpreted, carried
        rec[71] = static_cast<uint8_t>(t.responses.size());
        out.insert(out.end(), rec, rec + 72);
        for (size_t r = 0; r < t.responses.size(); ++r) {
            uint8_t hdr[12] = {};
            hdr[0] = static_cast<uint8_t>(r);
            putText(hdr + 1, t.responses[r].label, 8);
            // The point count is stored in one byte, so with more than 255 points it wraps while
            // every point is still appended.
            hdr[11] = static_cast<uint8_t>(t.responses[r].points.size());
            out.insert(out.end(), hdr, hdr + 12);
            for (const Point& p : t.responses[r].points)
                appendPoint(out, p);
        }
    }
    return out;
}

struct LegacyChannel {
    std::string tag;
    std::string board = "KBX01-F";
    std::string label = "CHLBL";
    std::vector<std::vector<Point>> responses; // at most 8, each at most 255 points
};

// The channel count sits in header byte 204, and each channel adds a 65631-byte record. Response
// k's block starts at 79 + 8194*k, holds its point count in its first byte and 32-byte point slots
// after it. For response 2, point 3, f lands at 79 + 16388 + 1 + 96 = 16564. Eight blocks end
// exactly at 65631, with the response count in the record's last byte.
inline std::vector<uint8_t> legacyReceiverBytes(uint8_t legacyId, const std::string& serial, uint32_t time,
                                                const std::vector<LegacyChannel>& channels) {
    std::vector<uint8_t> out(205, 0);
    out[1] = 4;
    orvtest::putU16(out.data() + 2, 205);
    orvtest::putU32(out.data() + 4, time);
    putText(out.data() + 8, serial, 10);
    out[18] = legacyId;
    putText(out.data() + 19, "TMS1", 10);
    putText(out.data() + 29, "THW2", 10);
    putText(out.data() + 39, "TPLD3", 10);
    putText(out.data() + 49, "TFW4", 10);
    out[59] = 9;
    orvtest::putF32(out.data() + 61, 12.5f);
    orvtest::putF32(out.data() + 65, -70.25f);
    out[204] = static_cast<uint8_t>(channels.size());
    for (const LegacyChannel& c : channels) {
        std::vector<uint8_t> rec(65631, 0);
        putText(rec.data(), "BSER", 10);
        putText(rec.data() + 10, c.board, 10);
        putText(rec.data() + 20, "T20", 10);
        putText(rec.data() + 30, c.tag, 8);
        putText(rec.data() + 38, c.label, 8);
        for (size_t k = 0; k < c.responses.size(); ++k) {
            uint8_t* block = rec.data() + 79 + 8194 * k;
            block[0] = static_cast<uint8_t>(c.responses[k].size());
            for (size_t p = 0; p < c.responses[k].size(); ++p) {
                orvtest::putF32(block + 1 + 32 * p, c.responses[k][p].f);
                orvtest::putF32(block + 5 + 32 * p, c.responses[k][p].re);
                orvtest::putF32(block + 9 + 32 * p, c.responses[k][p].im);
            }
        }
        rec[65630] = static_cast<uint8_t>(c.responses.size());
        out.insert(out.end(), rec.begin(), rec.end());
    }
    return out;
}

struct LegacyAxis {
    std::string tag;
    std::string label = "AXLBL";
    std::vector<Point> points; // at most 256
};

// Each axis adds an 8277-byte record with a 16-bit point count at 83 and 32-byte slots from 85;
// 256 points end exactly at 85 + 8192 = 8277.
inline std::vector<uint8_t> legacySensorBytes(uint8_t legacyId, const std::string& sensorType,
                                              const std::vector<LegacyAxis>& axes, int axisCount = -1) {
    std::vector<uint8_t> out(256, 0);
    out[1] = 3;
    orvtest::putU16(out.data() + 2, 256);
    orvtest::putU32(out.data() + 4, 1500000000);
    putText(out.data() + 8, "RX77", 10);
    out[18] = legacyId;
    putText(out.data() + 59, "SN4711", 10);
    putText(out.data() + 69, sensorType, 10);
    putText(out.data() + 79, "HW1", 10);
    putText(out.data() + 89, "FW2", 10);
    out[109] = 4;
    orvtest::putF32(out.data() + 111, 1.5f);
    orvtest::putF32(out.data() + 115, 2.5f);
    // A negative axisCount stores axes.size(); any other value is stored as given, so the header's
    // count can differ from the number of records appended.
    orvtest::putU16(out.data() + 254, static_cast<uint16_t>(axisCount < 0 ? axes.size() : axisCount));
    for (const LegacyAxis& a : axes) {
        std::vector<uint8_t> rec(8277, 0);
        putText(rec.data(), "A0", 10);
        putText(rec.data() + 30, a.tag, 8);
        putText(rec.data() + 38, a.label, 8);
        orvtest::putU16(rec.data() + 83, static_cast<uint16_t>(a.points.size()));
        for (size_t p = 0; p < a.points.size(); ++p) {
            orvtest::putF32(rec.data() + 85 + 32 * p, a.points[p].f);
            orvtest::putF32(rec.data() + 89 + 32 * p, a.points[p].re);
            orvtest::putF32(rec.data() + 93 + 32 * p, a.points[p].im);
        }
        out.insert(out.end(), rec.begin(), rec.end());
    }
    return out;
}

// Points of a response H at the given frequencies.
template <class Fn> std::vector<Point> pointsOf(const std::vector<double>& freqs, Fn H) {
    std::vector<Point> pts;
    for (double f : freqs) {
        const auto h = H(f);
        pts.push_back({static_cast<float>(f), static_cast<float>(h.real()), static_cast<float>(h.imag())});
    }
    return pts;
}

} // namespace calfix
