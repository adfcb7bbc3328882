/*
 * Parses the same arguments twice, first to choose the precision P and then to read the numbers at
 * P, and passes the result to draw_to_file or run.
 */
#include "deep/fathom.h"

int fathom_run(int argc, char** argv) {
  using explorer::FathomVariant;
  explorer::answer_option<FathomVariant>(argc, argv);
  const std::optional<explorer::Render> render = explorer::take_render_option(argc, argv);
  const explorer::ScreenSize most = render ? explorer::kRenderMost : explorer::kWindowMost;
  // The view's precision from the texts, then the texts rounded once to it.
  const auto first = explorer::parse_settings<FathomVariant>(argc, argv, most);
  const mpfr_prec_t P = FathomVariant::precision(
      {first.centerR, first.centerI, first.deltaR, first.deltaI}, first.maxx, first.maxy);
  // Rounding the numbers in first to P would round them a second time, hence the return to the
  // texts.
  const auto settings = explorer::parse_settings<FathomVariant>(
      argc, argv, [P](const char* text) { return bigfloat::parse(text, P); }, most);
  if (render) return explorer::Explorer<FathomVariant>::draw_to_file(*render, settings);
  return explorer::Explorer<FathomVariant>::run(settings);
}
