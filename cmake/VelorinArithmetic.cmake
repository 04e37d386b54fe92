# The record file is read byte for byte by the host program, so every build,
# whatever its processor, computes in IEEE-754 binary64 with one rounding per
# operation: no fused multiply-add (-ffp-contract=off), no fast-math
# reassociation, and no wider intermediate results. The last is what 32-bit
# x86 gets wrong by default: GCC keeps intermediates in the x87 unit's 80-bit
# registers and rounds them twice, which changes the last bits of q/(1-e) and
# of Julian Days. There the arithmetic is moved to SSE2 (so a 32-bit x86 build
# needs a processor with SSE2: Pentium 4, Athlon 64 or later). A target on
# which that cannot be had is refused here rather than built with other bytes.
#
# Sets VELORIN_ARITHMETIC_OPTIONS, the compile options that give this
# arithmetic with the compiler at hand, for add_compile_options.
include(CheckCXXSourceCompiles)

# FLT_EVAL_METHOD 0: every operation on doubles is evaluated in double.
set(velorin_binary64_probe [[
#include <cfloat>
#include <limits>
#if !defined(FLT_EVAL_METHOD) || FLT_EVAL_METHOD != 0
#error "intermediate results are kept wider than their type (FLT_EVAL_METHOD is not 0)"
#endif
#if defined(__FAST_MATH__)
#error "fast-math is on"
#endif
static_assert(std::numeric_limits<double>::is_iec559 && std::numeric_limits<double>::digits == 53,
              "double is IEEE-754 binary64");
int main() { return 0; }
]])

set(velorin_x86_32_probe [[
#if !(defined(__i386__) || defined(_M_IX86))
#error "not 32-bit x86"
#endif
int main() { return 0; }
]])

# Sets `result` to whether `source` compiles and links with the project's
# flags plus `options`. Checked again on every configure, so that changed
# flags are never judged by an old answer.
function(velorin_compiles_with result source options)
  unset(${result} CACHE)
  list(JOIN options " " CMAKE_REQUIRED_FLAGS)
  set(CMAKE_REQUIRED_QUIET ON)
  check_cxx_source_compiles("${source}" ${result})
  set(${result} ${${result}} PARENT_SCOPE)
endfunction()

set(velorin_strict_options -ffp-contract=off -fno-fast-math)
set(velorin_sse2_options -msse2 -mfpmath=sse)
list(JOIN velorin_sse2_options " " velorin_sse2_words)

velorin_compiles_with(VELORIN_BINARY64_PLAIN "${velorin_binary64_probe}" "${velorin_strict_options}")
if(VELORIN_BINARY64_PLAIN)
  set(VELORIN_ARITHMETIC_OPTIONS ${velorin_strict_options})
else()
  velorin_compiles_with(VELORIN_TARGET_IS_X86_32 "${velorin_x86_32_probe}" "")
  if(NOT VELORIN_TARGET_IS_X86_32)
    message(FATAL_ERROR
      "This target (${CMAKE_SYSTEM_PROCESSOR}, ${CMAKE_CXX_COMPILER}) does not compute in IEEE-754 binary64 "
      "with one rounding per operation (FLT_EVAL_METHOD is not 0, double is not binary64, or fast-math is on): "
      "Velorin's records would not have the reference bytes. See CMakeFiles/CMakeError.log.")
  endif()
  velorin_compiles_with(VELORIN_BINARY64_SSE2 "${velorin_binary64_probe}"
                        "${velorin_strict_options};${velorin_sse2_options}")
  if(NOT VELORIN_BINARY64_SSE2)
    message(FATAL_ERROR
      "This 32-bit x86 target (${CMAKE_CXX_COMPILER}) keeps intermediate results in the x87 unit's 80-bit "
      "registers, and the compiler does not take '${velorin_sse2_words}' to compute in SSE2 instead "
      "(or FLT_EVAL_METHOD is still not 0 with it): Velorin's records would not have the reference bytes. "
      "See CMakeFiles/CMakeError.log.")
  endif()
  set(VELORIN_ARITHMETIC_OPTIONS ${velorin_strict_options} ${velorin_sse2_options})
  message(STATUS "32-bit x86: double arithmetic in SSE2 (${velorin_sse2_words})")
endif()
