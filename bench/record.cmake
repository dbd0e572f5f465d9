# The recorder: storing, meters and level 1 of eight stereo 48 kHz inputs into
# HD and RAM projects (CPU per second of audio), and 2 GB of 8000-frame
# buffers by both HD paths beside write() and dd on the same file system.
tess_bench(bench_record SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/record_bench.cpp LIBS tess_record)
