#include "core/maker/audiodecoder.h"
#include "core/maker/audiodecoderparts.h"
#include "core/base/errors.h"
#include "core/base/regularfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <numeric>
#include <thread>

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
    // `skip` leading samples of the frame are left out.
    template<class Sink>
    int convert(const AVFrame *frame, Sink &&sink, int skip = 0)
    {
        if (frame && !matches(frame)) {
            if (m_swr)
                drain(sink);
            if (!open(frame))
                return -1;
        }
        if (!m_swr)
            return 0;
        const int inCount = frame ? frame->nb_samples - skip : 0;
        const int room = std::max(swr_get_out_samples(m_swr.get(), inCount), 256);
        if (m_scratch.size() < std::size_t(room))
            m_scratch.resize(std::size_t(room));
        uint8_t *outPlanes[] = {reinterpret_cast<uint8_t *>(m_scratch.data())};
        const uint8_t *const *in = frame ? frame->extended_data : nullptr;
        std::vector<const uint8_t *> shifted;
        if (frame && skip > 0) {
            const int channels = frame->ch_layout.nb_channels;
            const bool planar = av_sample_fmt_is_planar(AVSampleFormat(frame->format));
            const int step = av_get_bytes_per_sample(AVSampleFormat(frame->format)) * (planar ? 1 : channels);
            shifted.resize(std::size_t(planar ? channels : 1));
            for (std::size_t p = 0; p < shifted.size(); ++p)
                shifted[p] = frame->extended_data[p] + std::ptrdiff_t(skip) * step;
            in = shifted.data();
        }
        const int got = swr_convert(m_swr.get(), outPlanes, room, const_cast<const uint8_t **>(in), inCount);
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


// A long MP3 recording is decoded in parts on threads of their own, and the parts are joined so that
// the result is the one a single pass gives, sample for sample. Each part reads the file from its
// start (demuxing is cheap; only the packets from a little before its join are decoded), lets the
// decoder settle over some frames before the join (the bit reservoir, the filter bank's overlap) and
// the resampler over some samples, and writes only its own stretch of the analysis samples. The
// joins lie where an input sample and an analysis sample meet, so every part's resampler works in
// the same phase as a single pass.
struct PartPlan
{
    int64_t unit = 1;    // input samples that make `outUnit` analysis samples, both whole
    int64_t outUnit = 1;
    int64_t settle = 0;  // input samples resampled before a join and after it
    int64_t decoderSettle = 0; // input samples decoded before the resampler's start
    double statedIn = 0; // the stated length in input samples
    std::vector<int64_t> joins; // where each part's own stretch starts, in input samples
    std::size_t outAt(int64_t in) const { return std::size_t(in / unit * outUnit); }
    int parts() const { return int(joins.size()); }
    bool last(int i) const { return i + 1 == parts(); }
};

// The smallest stretch each part must have for the settling around its joins.
constexpr double kMinPartSeconds = 5;
// Recordings shorter than this are decoded in one pass.
constexpr double kPartsFromSeconds = 120;
constexpr int kMaxParts = 4;

bool planParts(const OpenedStream &s, int rate, int parts, PartPlan *plan)
{
    const AVCodecParameters *par = s.stream->codecpar;
    const int inRate = par->sample_rate;
    if (parts < 2 || par->codec_id != AV_CODEC_ID_MP3 || inRate <= 0 || s.seconds <= 0
        || s.seconds / parts < kMinPartSeconds)
        return false;
    const int64_t common = std::gcd<int64_t>(inRate, rate);
    plan->unit = inRate / common;
    plan->outUnit = rate / common;
    plan->settle = plan->unit * ((4096 + plan->unit - 1) / plan->unit);
    plan->decoderSettle = 10 * int64_t(par->frame_size > 0 ? par->frame_size : 1152);
    plan->statedIn = s.seconds * inRate;
    plan->joins = {0};
    for (int i = 1; i < parts; ++i)
        plan->joins.push_back(int64_t(plan->statedIn * i / parts) / plan->unit * plan->unit);
    return plan->joins[1] > plan->settle + plan->decoderSettle;
}

// What a part did, read by the calling thread.
struct PartState
{
    std::atomic<std::size_t> written{0}; // samples of its own stretch written, from its start
    std::atomic<int> permille{0};
    std::atomic<bool> done{false};
    bool failed = false; // not decoded the way a single pass would; set before `done`
    bool broken = false;
    int goodFrames = 0;
    std::vector<float> tail; // the last part's sound beyond the buffer
};

class PartDecoding
{
public:
    PartDecoding(const QString &path, const PartPlan &plan, int index, int rate, Pcm *out, std::atomic<bool> &cancel,
                 PartState &state)
        : m_path(path), m_plan(plan), m_index(index), m_converter(rate), m_buffer(out->samples.data()),
          m_bufferSize(out->samples.size()), m_cancel(cancel), m_state(state)
    {
        m_from = index == 0 ? 0 : plan.joins[std::size_t(index)] - plan.settle;
        m_to = plan.last(index) ? std::numeric_limits<int64_t>::max() : plan.joins[std::size_t(index) + 1];
        m_outFrom = plan.outAt(plan.joins[std::size_t(index)]);
        m_outTo = plan.last(index) ? std::numeric_limits<std::size_t>::max() : plan.outAt(m_to);
        m_outNext = plan.outAt(m_from);
        m_pos = index == 0 ? 0 : -1;
    }

    // Calls `tick` every few seconds of sound (the first part, on the calling thread).
    void run(const std::function<void()> &tick = {})
    {
        decode(tick);
        m_state.done.store(true, std::memory_order_release);
    }

    std::size_t outFrom() const { return m_outFrom; }
    std::size_t outTo() const { return m_outTo; }

private:
    // Writes the analysis samples that fall in this part's own stretch.
    auto sink()
    {
        return [this](const float *data, std::size_t count) {
            const std::size_t first = m_outNext;
            m_outNext += count;
            const std::size_t from = std::max(first, m_outFrom), to = std::min(m_outNext, m_outTo);
            if (from >= to)
                return;
            const std::size_t inBuffer = std::min(to, std::max(from, m_bufferSize));
            std::copy(data + (from - first), data + (inBuffer - first), m_buffer + from);
            m_state.tail.insert(m_state.tail.end(), data + (inBuffer - first), data + (to - first));
            m_written = inBuffer - m_outFrom;
        };
    }

    void decode(const std::function<void()> &tick)
    {
        QString ignored;
        std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
        m_frame.reset(av_frame_alloc());
        if (!packet || !m_frame || !openStream(m_path, &m_s, &ignored)) {
            m_state.failed = true;
            return;
        }
        m_timeBase = m_s.stream->time_base;
        m_inRate = m_s.stream->codecpar->sample_rate;
        const int64_t feedEnd = m_plan.last(m_index) ? std::numeric_limits<int64_t>::max() : m_to + m_plan.settle;
        const std::size_t tickStep = std::size_t(kProgressSeconds * m_plan.outUnit * m_inRate / m_plan.unit);
        std::size_t nextTick = tickStep;
        while (!m_cancel.load(std::memory_order_relaxed) && !m_state.failed && !m_state.broken && m_pos < feedEnd) {
            if (av_read_frame(m_s.format.get(), packet.get()) < 0)
                break;
            if (packet->stream_index == m_s.index)
                take(packet.get());
            av_packet_unref(packet.get());
            publish();
            if (tick && m_state.written.load(std::memory_order_relaxed) >= nextTick) {
                nextTick += tickStep;
                tick();
            }
        }
        if (m_plan.last(m_index) && !m_cancel.load() && !m_state.failed && !m_state.broken) {
            avcodec_send_packet(m_s.decoder.get(), nullptr);
            receiveFrames();
            m_converter.drain(sink());
        }
        publish();
    }

    int64_t inputAt(int64_t pts) const
    {
        return av_rescale_q(pts - m_firstPts, m_timeBase, AVRational{1, m_inRate});
    }

    void take(AVPacket *packet)
    {
        if (m_index > 0 && m_firstPts == AV_NOPTS_VALUE) {
            // Where the file's sound starts (after the encoder's delay, which the decoder takes off).
            avcodec_send_packet(m_s.decoder.get(), packet);
            while (avcodec_receive_frame(m_s.decoder.get(), m_frame.get()) == 0) {
                if (m_firstPts == AV_NOPTS_VALUE)
                    m_firstPts = m_frame->pts;
                av_frame_unref(m_frame.get());
            }
            if (m_firstPts != AV_NOPTS_VALUE)
                avcodec_flush_buffers(m_s.decoder.get());
            return;
        }
        if (m_index > 0 && !m_sending) {
            if (packet->pts == AV_NOPTS_VALUE) {
                m_state.failed = true;
                return;
            }
            if (inputAt(packet->pts) < m_from - m_plan.decoderSettle)
                return;
            m_sending = true;
        }
        avcodec_send_packet(m_s.decoder.get(), packet);
        receiveFrames();
    }

    void receiveFrames()
    {
        for (;;) {
            const int got = avcodec_receive_frame(m_s.decoder.get(), m_frame.get());
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
                return;
            if (got < 0)
                continue;
            feed(m_frame.get());
            av_frame_unref(m_frame.get());
            if (m_state.broken || m_state.failed)
                return;
        }
    }

    void feed(const AVFrame *frame)
    {
        int skip = 0;
        if (m_pos < 0) { // the first frame of a later part: placed by its time stamp
            if (frame->pts == AV_NOPTS_VALUE) {
                m_state.failed = true;
                return;
            }
            const int64_t start = inputAt(frame->pts);
            if (start + frame->nb_samples <= m_from)
                return;
            if (start > m_from) { // the decoder did not give the sound before the join
                m_state.failed = true;
                return;
            }
            skip = int(m_from - start);
            m_pos = m_from;
        }
        if (m_converter.convert(frame, sink(), skip) < 0) {
            m_state.broken = true;
            return;
        }
        ++m_state.goodFrames;
        m_pos += frame->nb_samples - skip;
    }

    void publish()
    {
        m_state.written.store(m_written, std::memory_order_release);
        const double end = m_plan.last(m_index) ? std::max(m_plan.statedIn, double(m_from + 1)) : double(m_to);
        const double share = m_pos <= m_from ? 0 : double(m_pos - m_from) / (end - double(m_from));
        m_state.permille.store(int(std::clamp(share, 0.0, 1.0) * 1000), std::memory_order_relaxed);
    }

    const QString m_path;
    const PartPlan &m_plan;
    const int m_index;
    MonoConverter m_converter;
    float *const m_buffer;
    const std::size_t m_bufferSize; // out->samples.size(): the stated length
    std::atomic<bool> &m_cancel;
    PartState &m_state;
    OpenedStream m_s;
    std::unique_ptr<AVFrame, FrameFreer> m_frame;
    AVRational m_timeBase{1, 1};
    int m_inRate = 0;
    int64_t m_firstPts = AV_NOPTS_VALUE;
    bool m_sending = false;
    int64_t m_from = 0, m_to = 0; // the input fed to the resampler, and this part's own stretch's end
    int64_t m_pos = 0;            // the input position of the next sample fed (-1: not yet placed)
    std::size_t m_outFrom = 0, m_outTo = 0, m_outNext = 0;
    std::size_t m_written = 0;
};

enum class PartsResult { Done, Cancelled, Undecodable, Redo };

// Runs the parts, the first on this thread with the progress calls, and joins them into out->samples.
class PartedDecoding
{
public:
    PartedDecoding(const QString &path, const PartPlan &plan, int rate, Pcm *out, const DecodeProgress &progress)
        : m_path(path), m_plan(plan), m_rate(rate), m_out(out), m_progress(progress), m_states(std::size_t(plan.parts()))
    {
    }

    PartsResult run()
    {
        std::vector<std::unique_ptr<PartDecoding>> parts;
        for (int i = 0; i < m_plan.parts(); ++i)
            parts.push_back(std::make_unique<PartDecoding>(m_path, m_plan, i, m_rate, m_out, m_cancel, m_states[std::size_t(i)]));
        std::vector<std::thread> threads;
        for (std::size_t i = 1; i < parts.size(); ++i)
            threads.emplace_back([&, i] { parts[i]->run(); });
        parts[0]->run([&] { report(parts, false); });
        while (!std::all_of(m_states.begin(), m_states.end(), [](const PartState &s) { return s.done.load(); })) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            report(parts, false);
        }
        for (std::thread &t : threads)
            t.join();
        return join(parts);
    }

private:
    // The analysis samples final from the start: every part up to the first unfinished one.
    std::size_t prefix(const std::vector<std::unique_ptr<PartDecoding>> &parts) const
    {
        for (std::size_t i = 0; i < parts.size(); ++i) {
            const std::size_t written = m_states[i].written.load(std::memory_order_acquire);
            if (written < parts[i]->outTo() - parts[i]->outFrom())
                return parts[i]->outFrom() + written;
        }
        return m_out->samples.size();
    }

    void report(const std::vector<std::unique_ptr<PartDecoding>> &parts, bool end)
    {
        if (!m_progress || m_cancel.load())
            return;
        int permille = 0;
        for (const PartState &s : m_states)
            permille += s.permille.load(std::memory_order_relaxed);
        const double fraction = end ? 1.0 : std::min(0.999, permille / (1000.0 * double(m_states.size())));
        m_fraction = std::max(m_fraction, fraction);
        if (!m_progress(m_fraction, prefix(parts)))
            m_cancel.store(true);
    }

    PartsResult join(const std::vector<std::unique_ptr<PartDecoding>> &parts)
    {
        if (m_cancel.load()) { // what is kept: the samples final from the start
            m_out->samples.resize(prefix(parts));
            return PartsResult::Cancelled;
        }
        int goodFrames = 0;
        for (const PartState &s : m_states) {
            if (s.failed)
                return PartsResult::Redo;
            if (s.broken)
                return PartsResult::Undecodable;
            goodFrames += s.goodFrames;
        }
        std::size_t end = 0;
        bool ended = false;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            const std::size_t written = m_states[i].written.load();
            if (ended && (written > 0 || !m_states[i].tail.empty()))
                return PartsResult::Redo; // sound after a part that fell short: not what one pass gives
            end = parts[i]->outFrom() + written;
            ended = i + 1 < parts.size() && end < parts[i]->outTo();
        }
        m_out->samples.resize(end);
        if (goodFrames == 0)
            return PartsResult::Undecodable;
        report(parts, true);
        if (m_cancel.load())
            return PartsResult::Cancelled;
        const std::vector<float> &tail = m_states.back().tail;
        m_out->samples.insert(m_out->samples.end(), tail.begin(), tail.end());
        return PartsResult::Done;
    }

    const QString m_path;
    const PartPlan &m_plan;
    const int m_rate;
    Pcm *m_out;
    const DecodeProgress &m_progress;
    std::vector<PartState> m_states;
    std::atomic<bool> m_cancel{false};
    double m_fraction = 0;
};

int autoParts(const OpenedStream &s)
{
    if (s.seconds < kPartsFromSeconds)
        return 1;
    const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
    return std::clamp(int(s.seconds / 60), 1, std::min(kMaxParts, cores));
}

} // namespace

bool decodeAudioInParts(const QString &path, int rate, int parts, Pcm *out, const DecodeProgress &progress, QString *error)
{
    out->rate = rate;
    out->samples.clear();
    if (!checkRecording(path, rate, error))
        return false;
    OpenedStream stream;
    if (!openStream(path, &stream, error))
        return false;
    PartPlan plan;
    if (planParts(stream, rate, parts > 0 ? parts : autoParts(stream), &plan)) {
        const double reserved = std::min(stream.seconds * 1.01 + 1, kMaxReservedSeconds) * rate;
        stream = OpenedStream(); // each part opens the file for itself
        // The parts write into the stated length; the last part's sound beyond it is added at the
        // end, into the room reserved (untouched, so not resident, until then).
        out->samples.reserve(std::size_t(reserved));
        out->samples.resize(std::min(out->samples.capacity(), plan.outAt(int64_t(plan.statedIn)) + 1));
        switch (PartedDecoding(path, plan, rate, out, progress).run()) {
        case PartsResult::Done:
            return true;
        case PartsResult::Cancelled:
            return fail(error, QStringLiteral("已取消解码录音 %1。").arg(shown(path)));
        case PartsResult::Undecodable:
            return undecodable(path, error);
        case PartsResult::Redo:
            out->samples.clear();
            if (!openStream(path, &stream, error))
                return false;
            break;
        }
    }
    Decoding decoding(stream, rate, out, progress);
    if (!decoding.run())
        return undecodable(path, error);
    if (decoding.cancelled)
        return fail(error, QStringLiteral("已取消解码录音 %1。").arg(shown(path)));
    if (decoding.broken || decoding.goodFrames == 0)
        return undecodable(path, error);
    return true;
}

bool decodeAudio(const QString &path, int rate, Pcm *out, const DecodeProgress &progress, QString *error)
{
    return decodeAudioInParts(path, rate, 0, out, progress, error);
}

} // namespace wf
