/*
 * A scripted processing driver and layer that let tests steer a run from the test thread while the
 * real task, thread and layer code runs on the processing thread. The test writes DriverScript's
 * atomic flags. FakeDriver's process loop reads them to publish processed seconds, return, or
 * throw a library or other error. FakeLayer starts that driver through runDriver, and runs the
 * robust stage as robustOutcome selects, recording when the stage is entered and left.
 */
#pragma once

#include "core/ProcessLayer.h"
#include "vtlib/base/VtException.h"
#include "vtlib/engine/MTProcessing.h"

#include <QThread>

#include <atomic>
#include <memory>

// A scripted stand-in for the library's MT driver: the test moves its processed-seconds counter,
// lets it finish, or makes it throw, while the real task, thread and layer code runs around it.
struct DriverScript {
    // Atomic because the test thread writes these flags while the processing thread polls them.
    std::atomic<unsigned> processedSeconds{0};
    std::atomic<bool> finish{false};
    std::atomic<bool> throwLibraryError{false};
    std::atomic<bool> throwOtherError{false};
    std::atomic<bool> started{false};
    // The robust stage: 0 succeeds, 1 returns false, 2 throws a library error, 3 throws another error,
    // 4 runs until the job is stopped.
    std::atomic<int> robustOutcome{0};
    std::atomic<bool> robustRan{false};
    std::atomic<bool> robustLeft{false};
};

class FakeDriver : public MTProcessing {
public:
    FakeDriver(unsigned start, unsigned stop, MTProcessingParams params, DriverScript* script)
        : MTProcessing(start, stop, std::move(params), nullptr, false), m_script(script) {}

    void setupChannel(ProcessingComponents, ChanParams&) override {}

    void process() override {
        // Set before the loop, so a test can wait on it to know the run reached the driver.
        m_script->started = true;
        while (!stopRequested) {
            // Copied every millisecond, so the layer sees the scripted count within one pass of
            // the loop.
            elapsedSeconds = m_script->processedSeconds.load();
            // The throw flags are checked before finish, so a throw wins when a test sets both.
            if (m_script->throwLibraryError)
                throw VtException("Time Series could not be read properly.", "fdlib/MTProcessing:661",
                                  VT_READING_FAILED);
            if (m_script->throwOtherError)
                throw std::runtime_error("bad alloc of a sort");
            if (m_script->finish)
                return;
            QThread::msleep(1);
        }
    }

protected:
    bool acquireSamplesAndEstimates(unsigned, bool*) override { return false; }

private:
    DriverScript* m_script;
};

class FakeLayer : public ProcessLayer {
public:
    FakeLayer(MTProcessingParams params, DriverScript* script)
        : ProcessLayer(std::move(params)), m_script(script) {}

    bool startProcessing() override {
        return runDriver(std::make_unique<FakeDriver>(startTime, stopTime, m_params, m_script));
    }

    // Each outcome is taken on the processing thread, and each exit, including the throws, passes
    // through leave's destructor.
    bool runRobustTemplates() override {
        m_script->robustRan = true;
        struct Leave {
            DriverScript* s;
            // Runs on return and during unwinding, so robustLeft shows the stage really ended
            // however it exited.
            ~Leave() { s->robustLeft = true; }
        } leave{m_script};
        switch (m_script->robustOutcome.load()) {
        case 1:
            return false;
        case 2:
            throw VtException("Robust template failed", "fdlib/MTEditing:10", VT_INVALID_DATA);
        case 3:
            throw std::runtime_error("robust crashed");
        case 4:
            // Outcome 4 polls the driver's stop flag, so only a stop of the job ends this stage.
            while (!driver()->stopRequested)
                QThread::msleep(1);
            return true;
        default:
            return ProcessLayer::runRobustTemplates();
        }
    }

private:
    DriverScript* m_script;
};
