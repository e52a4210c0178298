#pragma once
// Reads the plain PNG files the program carries itself (8 bits a channel, RGB or RGBA, not
// interlaced) without Qt's image readers: the first image one of them reads makes Qt look at
// every image format plugin on disk first, which the page drawn at start-up should not wait for.
#include <QByteArray>
#include <QImage>

namespace ivrelt {

// The image, or a null one for data of any other kind (the caller then asks Qt's readers).
QImage readPlainPng(const QByteArray& data);

}  // namespace ivrelt
