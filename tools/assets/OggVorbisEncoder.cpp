/*
 * Drives libvorbis and libogg to turn interleaved float samples into a complete Ogg Vorbis stream
 * held in memory. The three header packets are flushed onto pages first. Samples are then fed in
 * blocks, and each analysed block passes through bitrate management into packets and pages. This
 * repeats until the page marked end-of-stream appears, and all state is then cleared.
 */
#include "OggVorbisEncoder.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>

std::optional<std::vector<unsigned char>> OggVorbis_encode(const std::vector<float>& interleaved,
                                                           int channels, long rate, float quality, int serial,
                                                           const char* title) {
    vorbis_info info;
    vorbis_info_init(&info);
    // The info was already initialised, so it is cleared even on this refusal path.
    if (vorbis_encode_init_vbr(&info, channels, rate, quality) != 0) {
        vorbis_info_clear(&info);
        return std::nullopt;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    if (title != nullptr) {
        vorbis_comment_add_tag(&comment, "TITLE", title);
    }
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, serial);
    std::vector<unsigned char> bytes;
    auto append = [&](const ogg_page& page) {
        bytes.insert(bytes.end(), page.header, page.header + page.header_len);
        bytes.insert(bytes.end(), page.body, page.body + page.body_len);
    };
    ogg_packet header, headerComment, headerCode;
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    ogg_page page;
    // Flushing puts the headers on pages of their own, so audio packets start on a fresh page.
    while (ogg_stream_flush(&stream, &page) != 0) {
        append(page);
    }
    // Integer division drops any trailing partial frame; empty input goes straight to the
    // end-of-stream write.
    size_t frames = interleaved.size() / size_t(channels), done = 0;
    bool end = false;
    while (!end) {
        // Deinterleaves at most 4096 frames per pass, e.g. 10000 frames go as 4096, 4096, 1808,
        // then zero.
        size_t chunk = std::min<size_t>(4096, frames - done);
        if (chunk == 0) {
            // A zero-length write marks the end of input, which eventually yields the
            // end-of-stream page that stops the loop.
            vorbis_analysis_wrote(&dsp, 0);
        } else {
            float** buffer = vorbis_analysis_buffer(&dsp, int(chunk));
            for (size_t i = 0; i < chunk; i++) {
                for (int c = 0; c < channels; c++) {
                    buffer[c][i] = interleaved[(done + i) * size_t(channels) + size_t(c)];
                }
            }
            vorbis_analysis_wrote(&dsp, int(chunk));
            done += chunk;
        }
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) != 0) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0) {
                    append(page);
                    if (ogg_page_eos(&page) != 0) {
                        end = true;
                    }
                }
            }
        }
    }
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return bytes;
}
