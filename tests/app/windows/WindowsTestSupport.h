/*
 * Gives each Windows project test its own settings store and folder, and scripted prompts. SetUp
 * points QSettings at a temporary folder for both the native and INI formats, checks that the
 * default store now resolves inside that folder, and clears it. It then installs a ScriptedPrompts
 * object as the ProjectPrompts instance; TearDown removes it again. ScriptedPrompts takes one
 * queued answer per prompt call and logs every box as a title and text pair, and every folder
 * dialog's key, so a test can both steer the dialogs and check what was asked. Helpers create
 * project folders under survey/ and write their markers through ProjectManager.
 */
#pragma once

#include "windows/Project.h"
#include "windows/ProjectManager.h"
#include "windows/ProjectPrompts.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <deque>
#include <vector>

// Answers the project prompts from queues the test fills, and records the boxes shown.
// An empty queue answers as a cancelled dialog would.
class ScriptedPrompts : public ProjectPrompts {
public:
    struct Box {
        QString title;
        QString text;
    };

    // Answers askRelocate in FIFO order; once it is empty, every call returns Later.
    std::deque<RelocateChoice> relocate;
    std::deque<QString> folders;    // existingDirectory and existingProjectDir
    std::deque<QString> newFolders; // saveProjectDir; created like the real dialog does
    std::deque<bool> yesNo;
    std::deque<bool> retry;
    std::vector<Box> boxes;
    QStringList askedKeys;

    // Records a box with the fixed title and empty text, so tests can count how often the relocate
    // question was shown.
    RelocateChoice askRelocate() override {
        boxes.push_back({"Project not found", QString()});
        return take(relocate, Later);
    }
    bool askRetryInvalidProjectDir(QWidget*) override {
        boxes.push_back({"Invalid Project Directory", QString()});
        return take(retry, false);
    }
    bool askYesNo(QWidget*, const QString& title, const QString& text) override {
        boxes.push_back({title, text});
        return take(yesNo, false);
    }
    void critical(QWidget*, const QString& title, const QString& text) override {
        boxes.push_back({title, text});
    }
    void information(QWidget*, const QString& title, const QString& text) override {
        boxes.push_back({title, text});
    }
    QString existingDirectory(const QString& key, QWidget*, const QString&, const QString&,
                              QFileDialog::Options) override {
        askedKeys << key;
        return take(folders, QString());
    }
    QString existingProjectDir(const QString& key, QWidget*, const QString&, const QString&,
                               QFileDialog::Options) override {
        askedKeys << key;
        return take(folders, QString());
    }
    QString saveProjectDir(const QString& key, QWidget*, const QString&, const QString&,
                           QFileDialog::Options) override {
        askedKeys << key;
        const QString path = take(newFolders, QString());
        // Only a non-empty answer gets a folder, so an exhausted queue creates nothing and returns
        // an empty path.
        if (!path.isEmpty())
            QDir().mkpath(path);
        return path;
    }

private:
    // Copies the front element and pops it, so each queued answer is used exactly once; an empty
    // queue returns the fallback and is left untouched.
    template <typename T> static T take(std::deque<T>& queue, T fallback) {
        if (queue.empty())
            return fallback;
        T value = queue.front();
        queue.pop_front();
        return value;
    }
};

// Every test gets a settings store and a folder of its own, and scripted prompts; the
// user's real settings are never touched.
class IsolatedRegistry : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_home.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_home.filePath("config"));
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_home.filePath("config"));
        // Stops the test, printing the file name it got, if the default store does not resolve
        // under the temporary folder, before clear() could wipe a real store.
        ASSERT_TRUE(QSettings().fileName().startsWith(m_home.path())) << QSettings().fileName().toStdString();
        QSettings().clear();
        // Installed only after the store is isolated; TearDown clears the instance first, so no
        // global pointer is left to this fixture's member once it is destroyed.
        ProjectPrompts::setInstance(&prompts);
    }
    void TearDown() override {
        ProjectPrompts::setInstance(nullptr);
        QSettings().clear();
    }

    // A folder below the test's own folder (created).
    QString folder(const QString& relative) const {
        const QString path = m_home.filePath("survey/" + relative);
        // mkpath creates any missing parents; its result is not checked, so a failure shows up
        // later, in the test that uses the path.
        QDir().mkpath(path);
        return path;
    }
    // A project folder with its marker (name, path, identifier).
    Project makeProject(const QString& relative, const QString& name, const QString& identifier) const {
        Project p{name, folder(relative), identifier, false};
        // A failed marker write is reported through EXPECT, and the project is returned anyway so
        // the test can go on.
        EXPECT_TRUE(ProjectManager::writeMarker(p.path, p));
        return p;
    }
    static QByteArray readFile(const QString& path) {
        QFile f(path);
        // A file that cannot be opened reads as an empty array, the same result as an empty file.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static QStringList paths(const QList<Project>& list) {
        QStringList out;
        for (const Project& p : list)
            out << p.path;
        return out;
    }

    ScriptedPrompts prompts;

private:
    // Owns the test's folder; it must stay valid from SetUp on, because every settings path and
    // project folder lives inside it.
    QTemporaryDir m_home;
};
