#pragma once

#include <QObject>

#include <gtest/gtest.h>

// A widget of a form by its object name; a missing one fails the test.
template <typename T> T* child(const QObject& parent, const char* name) {
    T* found = parent.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << "no " << name;
    return found;
}
