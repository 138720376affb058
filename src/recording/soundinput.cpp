#include "recording/soundinput.h"

#include <QAudioInput>
#include <QMutex>
#include <QMutexLocker>

namespace {
class QtSoundInput : public SoundInput
{
public:
    QtSoundInput(const QAudioDeviceInfo &device, const QAudioFormat &format, int bufferBytes)
        : m_input(device, format)
    {
        if (bufferBytes > 0)
            m_input.setBufferSize(bufferBytes);
    }

    QIODevice *start() override
    {
        QIODevice *device = m_input.start();
        return m_input.error() == QAudio::NoError ? device : nullptr;
    }
    int error() const override { return int(m_input.error()); }
    void stop() override { m_input.stop(); }

private:
    QAudioInput m_input;
};

QMutex g_factoryMutex;
SoundInput::Factory g_factory;
} // namespace

std::unique_ptr<SoundInput> SoundInput::create(const QAudioDeviceInfo &device,
                                               const QAudioFormat &format, int bufferBytes)
{
    Factory factory;
    {
        QMutexLocker lock(&g_factoryMutex);
        factory = g_factory;
    }
    if (factory)
        return factory(device, format, bufferBytes);
    return std::make_unique<QtSoundInput>(device, format, bufferBytes);
}

void SoundInput::setFactory(Factory factory)
{
    QMutexLocker lock(&g_factoryMutex);
    g_factory = std::move(factory);
}
