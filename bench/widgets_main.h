/*
 * Defines a macro that expands to a main() for benchmarks that build widgets: it creates a
 * QApplication on the offscreen platform, unless a platform is already chosen, and then hands the
 * command line to Google Benchmark and runs the benchmarks.
 */
#pragma once

// The main() of a benchmark that builds windows: an offscreen QApplication around Google Benchmark's run.

#include <benchmark/benchmark.h>

#include <QApplication>

// QApplication is built first and removes the Qt options it knows from argv. benchmark::Initialize
// then takes its own flags, and any argument still left ends the run with exit code 1. The
// application outlives every benchmark because windows need it. QT_QPA_PLATFORM is set only when
// empty, so a platform the caller chose stays in force.
#define PALOMIR_WIDGETS_BENCHMARK_MAIN()                                                                     \
    int main(int argc, char **argv)                                                                          \
    {                                                                                                        \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");         \
        QApplication app(argc, argv);                                                                        \
        benchmark::Initialize(&argc, argv);                                                                  \
        if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;                                    \
        benchmark::RunSpecifiedBenchmarks();                                                                 \
        benchmark::Shutdown();                                                                               \
        return 0;                                                                                            \
    }
