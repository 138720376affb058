#pragma once

#include <QAudioDeviceInfo>
#include <QAudioFormat>

#include <functional>
#include <memory>

class QIODevice;

// The microphone as the encoder's sound thread uses it: created and read on that
// thread. The default is Qt Multimedia's input; tests put their own in its place.
class SoundInput
{
public:
    using Factory = std::function<std::unique_ptr<SoundInput>(
        const QAudioDeviceInfo &device, const QAudioFormat &format, int bufferBytes)>;

    virtual ~SoundInput() = default;

    // Starts the input; the device to read from, or null when it could not open.
    virtual QIODevice *start() = 0;
    // The input's QAudio::Error as a number (0: none).
    virtual int error() const = 0;
    virtual void stop() = 0;

    static std::unique_ptr<SoundInput> create(const QAudioDeviceInfo &device,
                                              const QAudioFormat &format, int bufferBytes);
    // Null restores Qt Multimedia's input.
    static void setFactory(Factory factory);
};
