// Pictures made with libjpeg's compressor, for the tests and the fuzz seeds
// of the JPEG reader.
#pragma once

#include <QByteArray>
#include <cstdio>  // jpeglib.h needs FILE
#include <cstdlib>
#include <functional>
#include <jpeglib.h>
#include <vector>

struct JpegPicture {
    int Width = 16, Height = 8;
    J_COLOR_SPACE Space = JCS_GRAYSCALE;  // of the samples handed to the compressor
    int Components = 1;  // samples per pixel in Space
    J_COLOR_SPACE Stored = JCS_UNKNOWN;  // inside the file; JCS_UNKNOWN leaves libjpeg's choice for Space
    int Quality = 75;
    bool Progressive = false;
    bool FullSampling = false;  // no chroma subsampling
};

// The picture encoded; `fill` writes the Width × Components samples of row `y`.
inline QByteArray EncodeJpeg(const JpegPicture& picture, const std::function<void(int y, JSAMPLE* row)>& fill)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(picture.Width);
    info.image_height = JDIMENSION(picture.Height);
    info.input_components = picture.Components;
    info.in_color_space = picture.Space;
    jpeg_set_defaults(&info);
    if (picture.Stored != JCS_UNKNOWN)
        jpeg_set_colorspace(&info, picture.Stored);  // CMYK and YCCK get Adobe's marker
    jpeg_set_quality(&info, picture.Quality, TRUE);
    if (picture.FullSampling)
        for (int i = 0; i < info.num_components; ++i)
            info.comp_info[i].h_samp_factor = info.comp_info[i].v_samp_factor = 1;
    if (picture.Progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(size_t(picture.Width * picture.Components));
    while (info.next_scanline < info.image_height) {
        fill(int(info.next_scanline), row.data());
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    QByteArray jpeg(reinterpret_cast<const char*>(buffer), qsizetype(size));
    std::free(buffer);
    return jpeg;
}
