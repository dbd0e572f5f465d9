# The video link's pictures: every frame of a 640 x 480 video taken at the
# media clock, beside ffmpeg decoding the same file.
tess_bench(bench_video SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/video_bench.cpp LIBS tess_platform_media)
