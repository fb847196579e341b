#include "core/maker/audiodecoder.h"
#include "core/base/errors.h"
#include "core/base/regularfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace wf {
namespace {

// The longest stretch reserved up front from a stream's stated length; a header claiming more is
// not believed, and what a longer file holds is added when the decode ends.
constexpr double kMaxReservedSeconds = 4 * 3600;
// How much sound is decoded between two progress calls.
constexpr double kProgressSeconds = 5;

struct FormatCloser
{
    void operator()(AVFormatContext *c) const { avformat_close_input(&c); }
};
struct CodecFreer
{
    void operator()(AVCodecContext *c) const { avcodec_free_context(&c); }
};
struct PacketFreer
{
    void operator()(AVPacket *p) const { av_packet_free(&p); }
};
struct FrameFreer
{
    void operator()(AVFrame *f) const { av_frame_free(&f); }
};
struct ResamplerFreer
{
    void operator()(SwrContext *s) const { swr_free(&s); }
};
using Resampler = std::unique_ptr<SwrContext, ResamplerFreer>;

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

bool undecodable(const QString &path, QString *error)
{
    return fail(error, QStringLiteral("无法解码录音 %1：文件已损坏，或不是能读的声音格式。").arg(shown(path)));
}

// Turns the decoder's frames into mono float samples at the analysis rate. The resampler is made
// from the first frame and made again when a stream changes its format midway.
class MonoConverter
{
public:
    explicit MonoConverter(int rate) : m_rate(rate) {}
    ~MonoConverter()
    {
        av_channel_layout_uninit(&m_layout);
        av_channel_layout_uninit(&m_frameLayout);
    }
    MonoConverter(const MonoConverter &) = delete;
    MonoConverter &operator=(const MonoConverter &) = delete;

    // Appends the frame's sound (null: what the resampler still holds) to `sink`; the number of
    // samples appended, -1 when the resampler fails.
    template<class Sink>
    int convert(const AVFrame *frame, Sink &&sink)
    {
        if (frame && !matches(frame)) {
            if (m_swr)
                drain(sink);
            if (!open(frame))
                return -1;
        }
        if (!m_swr)
            return 0;
        const int inCount = frame ? frame->nb_samples : 0;
        const int room = std::max(swr_get_out_samples(m_swr.get(), inCount), 256);
        if (m_scratch.size() < std::size_t(room))
            m_scratch.resize(std::size_t(room));
        uint8_t *outPlanes[] = {reinterpret_cast<uint8_t *>(m_scratch.data())};
        const int got = swr_convert(m_swr.get(), outPlanes, room,
                                    frame ? const_cast<const uint8_t **>(frame->extended_data) : nullptr, inCount);
        if (got < 0)
            return -1;
        sink(m_scratch.data(), std::size_t(got));
        return got;
    }

    template<class Sink>
    void drain(Sink &&sink)
    {
        while (convert(nullptr, sink) > 0) {
        }
    }

private:
    bool matches(const AVFrame *frame) const
    {
        return m_swr && frame->format == m_format && frame->sample_rate == m_inRate
               && av_channel_layout_compare(&frame->ch_layout, &m_frameLayout) == 0;
    }

    bool open(const AVFrame *frame)
    {
        m_swr.reset();
        av_channel_layout_uninit(&m_layout);
        av_channel_layout_uninit(&m_frameLayout);
        if (av_channel_layout_copy(&m_frameLayout, &frame->ch_layout) < 0)
            return false;
        // A layout that names no channels (some WAV files) is taken as the usual one of its count.
        if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || frame->ch_layout.nb_channels <= 0)
            av_channel_layout_default(&m_layout, std::max(1, frame->ch_layout.nb_channels));
        else if (av_channel_layout_copy(&m_layout, &frame->ch_layout) < 0)
            return false;
        AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
        SwrContext *swr = nullptr;
        if (swr_alloc_set_opts2(&swr, &mono, AV_SAMPLE_FMT_FLT, m_rate, &m_layout, AVSampleFormat(frame->format),
                                frame->sample_rate, 0, nullptr) < 0)
            return false;
        m_swr.reset(swr);
        // The downmix's weights are scaled to add up to 1: two equal channels keep their level, and
        // nothing clips.
        av_opt_set_int(swr, "rematrix_maxval", 1, 0);
        if (swr_init(swr) < 0) {
            m_swr.reset();
            return false;
        }
        m_format = frame->format;
        m_inRate = frame->sample_rate;
        return true;
    }

    int m_rate;
    Resampler m_swr;
    AVChannelLayout m_layout{};      // what the resampler was told
    AVChannelLayout m_frameLayout{}; // what the decoder's frames say
    int m_format = -1;
    int m_inRate = 0;
    std::vector<float> m_scratch;
};

// A file's sound stream, opened with its decoder.
struct OpenedStream
{
    std::unique_ptr<AVFormatContext, FormatCloser> format;
    std::unique_ptr<AVCodecContext, CodecFreer> decoder;
    AVStream *stream = nullptr;
    int index = -1;
    double seconds = 0;      // the stated length: the format's, else the stream's (0: unknown)
    double startSeconds = 0; // the stream's first time stamp
};

// The file is a regular, non-empty file and the analysis rate is sane.
bool checkRecording(const QString &path, int rate, QString *error)
{
    if (rate < 1000 || rate > 192000)
        return fail(error, QStringLiteral("无法解码录音 %1：分析采样率 %2 无效。").arg(shown(path)).arg(rate));
    bool missing = false;
    QString why;
    if (!isRegularFile(path, &why, &missing))
        return fail(error, missing ? QStringLiteral("找不到录音 %1。").arg(shown(path)) : why);
    if (QFileInfo(path).size() == 0)
        return fail(error, QStringLiteral("无法解码录音 %1：文件是空的。").arg(shown(path)));
    return true;
}

bool openStream(const QString &path, OpenedStream *s, QString *error)
{
    AVFormatContext *rawFormat = nullptr;
    if (avformat_open_input(&rawFormat, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return undecodable(path, error);
    s->format.reset(rawFormat);
    AVFormatContext *format = rawFormat;
    if (avformat_find_stream_info(format, nullptr) < 0)
        return undecodable(path, error);
    const AVCodec *codec = nullptr;
    s->index = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (s->index == AVERROR_STREAM_NOT_FOUND)
        return fail(error, QStringLiteral("录音 %1 里没有声音。").arg(shown(path)));
    if (s->index < 0 || !codec)
        return undecodable(path, error);
    s->stream = format->streams[s->index];
    // Only the sound stream is read: the demuxer drops the packets of every other stream.
    for (unsigned i = 0; i < format->nb_streams; ++i)
        format->streams[i]->discard = int(i) == s->index ? AVDISCARD_DEFAULT : AVDISCARD_ALL;

    s->decoder.reset(avcodec_alloc_context3(codec));
    if (!s->decoder || avcodec_parameters_to_context(s->decoder.get(), s->stream->codecpar) < 0)
        return undecodable(path, error);
    s->decoder->thread_count = 1;
    s->decoder->pkt_timebase = s->stream->time_base;
    if (avcodec_open2(s->decoder.get(), codec, nullptr) < 0)
        return undecodable(path, error);

    const double timeBase = av_q2d(s->stream->time_base);
    if (format->duration > 0)
        s->seconds = double(format->duration) / AV_TIME_BASE;
    else if (s->stream->duration > 0)
        s->seconds = double(s->stream->duration) * timeBase;
    s->startSeconds = s->stream->start_time != AV_NOPTS_VALUE ? s->stream->start_time * timeBase : 0;
    return true;
}

// Reads every packet of the opened stream and appends its sound, mono at the analysis rate, to
// the output, with a progress call every few seconds of sound.
class Decoding
{
public:
    Decoding(OpenedStream &s, int rate, Pcm *out, const DecodeProgress &progress)
        : m_s(s), m_out(out), m_progress(progress), m_converter(rate),
          m_progressStep(std::size_t(kProgressSeconds * rate)), m_nextProgress(m_progressStep)
    {
        const double reserved = std::min(s.seconds * 1.01 + 1, kMaxReservedSeconds) * rate;
        out->samples.reserve(std::size_t(reserved));
        m_capacity = out->samples.capacity();
    }

private:
    // Sound beyond the reservation goes to the tail, added at the end.
    auto sinkInto()
    {
        return [this](const float *data, std::size_t count) {
            const std::size_t fits = std::min(count, m_capacity - m_out->samples.size());
            m_out->samples.insert(m_out->samples.end(), data, data + fits);
            m_tail.insert(m_tail.end(), data + fits, data + count);
        };
    }

public:
    // False when the packet or frame could not be had at all.
    bool run()
    {
        std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
        m_frame.reset(av_frame_alloc());
        if (!packet || !m_frame)
            return false;
        readPackets(packet.get());
        if (!cancelled && !broken) {
            avcodec_send_packet(m_s.decoder.get(), nullptr);
            receiveFrames();
            m_converter.drain(sinkInto());
        }
        if (!cancelled && !broken && goodFrames > 0) {
            m_fraction = 1;
            report();
        }
        m_out->samples.insert(m_out->samples.end(), m_tail.begin(), m_tail.end());
        return true;
    }

    bool cancelled = false;
    bool broken = false;
    int goodFrames = 0;

private:
    void readPackets(AVPacket *packet)
    {
        AVFormatContext *format = m_s.format.get();
        const int64_t fileSize = format->pb ? avio_size(format->pb) : -1;
        const double timeBase = av_q2d(m_s.stream->time_base);
        while (!cancelled && !broken) {
            if (av_read_frame(format, packet) < 0)
                break; // the end, or a read error after which nothing more can be had
            if (packet->stream_index == m_s.index) {
                if (m_s.seconds > 0 && packet->pts != AV_NOPTS_VALUE)
                    m_fraction = (packet->pts * timeBase - m_s.startSeconds) / m_s.seconds;
                else if (fileSize > 0 && packet->pos >= 0)
                    m_fraction = double(packet->pos) / double(fileSize);
                // A damaged packet is refused by the decoder and skipped; decoding goes on with the next.
                avcodec_send_packet(m_s.decoder.get(), packet);
                receiveFrames();
            }
            av_packet_unref(packet);
            if (m_out->samples.size() + m_tail.size() >= m_nextProgress) {
                m_nextProgress += m_progressStep;
                report();
            }
        }
    }

    void receiveFrames()
    {
        for (;;) {
            const int got = avcodec_receive_frame(m_s.decoder.get(), m_frame.get());
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
                return;
            if (got < 0) // a damaged frame: skipped, as a player does
                continue;
            if (m_converter.convert(m_frame.get(), sinkInto()) >= 0)
                ++goodFrames;
            else
                broken = true;
            av_frame_unref(m_frame.get());
            if (broken)
                return;
        }
    }

    void report()
    {
        if (m_progress && !m_progress(std::clamp(m_fraction, 0.0, 1.0), m_out->samples.size()))
            cancelled = true;
    }

    OpenedStream &m_s;
    Pcm *m_out;
    const DecodeProgress &m_progress;
    MonoConverter m_converter;
    std::unique_ptr<AVFrame, FrameFreer> m_frame;
    std::size_t m_capacity = 0;
    std::vector<float> m_tail;
    const std::size_t m_progressStep;
    std::size_t m_nextProgress;
    double m_fraction = 0;
};

} // namespace

bool decodeAudio(const QString &path, int rate, Pcm *out, const DecodeProgress &progress, QString *error)
{
    out->rate = rate;
    out->samples.clear();
    if (!checkRecording(path, rate, error))
        return false;
    OpenedStream stream;
    if (!openStream(path, &stream, error))
        return false;
    Decoding decoding(stream, rate, out, progress);
    if (!decoding.run())
        return undecodable(path, error);
    if (decoding.cancelled)
        return fail(error, QStringLiteral("已取消解码录音 %1。").arg(shown(path)));
    if (decoding.broken || decoding.goodFrames == 0)
        return undecodable(path, error);
    return true;
}

} // namespace wf
