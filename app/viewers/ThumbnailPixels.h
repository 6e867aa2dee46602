#pragma once

#include <QImage>

// The last step of a thumbnail: premultiplied ARGB, cropped to even sides, then a 2 x 2 box
// mean. Null in, null out.
QImage loadImage(const QImage& image);

// Half width and height of a premultiplied 32-bit ARGB image with even sides: each result pixel
// is the per-channel mean (rounded down) of a 2 x 2 block, computed on whole words.
QImage halfSized(const QImage& image);
