# Installation and the Debian package: the six programs in bin/, a compressed manual page for
# each in share/man/man1/, the copyright and changelog in share/doc/mandelsuite/, and a desktop
# entry and icons for each explorer. The explorers' pages are made from one template with each
# one's texts.
include(GNUInstallDirs)

set(man_dir ${CMAKE_SOURCE_DIR}/docs/man)
set(man_pages ${man_dir}/zelv.1 ${man_dir}/trambol.1)

set(save_keys [=[.TP
.B g
Save the screen as
.B @NAME_UPPER@.GIF
in the current directory (see FILES); two tones sound before and two after.
.TP
.B p
Save the screen as
.BR @NAME_UPPER@.PCX .]=])
set(save_files [=[.TP
.B @NAME_UPPER@.GIF
Written by the key
.BR g :
GIF87a with one image and a 256\-entry global colour table; the logical screen is the size
of the screen mode, the image is the picture
.RI ( maxx " \(mu " maxy )
at its top\-left corner.
.TP
.B @NAME_UPPER@.PCX
Written by the key
.BR p :
PCX version 5, run\-length encoded, one plane of 8\-bit colour indices and the 256\-colour
palette at the end; it holds the whole screen of the mode.
.PP
Both are written in the current directory and overwritten without asking. Colour bytes are
the 6\-bit colour registers times 4 (0 to 252). Saving while drawing saves what is drawn so
far.
.BR zelv (1)
shows both files,
.BR trambol (1)
converts the PCX file.]=])
set(save_exit [=[.TP
.I other
A save that fails prints a message and ends with the image library's negative status
.IR n ,
which the shell shows as 256 +
.I n
(250 for \-6).]=])
set(long_double_note [=[The four real arguments are read as long double.]=])
set(long_double_example [=[Cr:\-0.0937500000000000000
Ci:0.8325000000000000000]=])
set(long_double_report [=[The point is printed with 19 decimals, the full precision of long double. Enter in cursor
mode reports exactly the point computed for the pixel under the crossing, so it can be given
back as the next
.I x_center y_center
to centre a new view on it.]=])

# Makes the page of explorer `name` from the template and the variables set before the call
# (their texts may name @NAME_UPPER@).
macro(explorer_page name version summary)
  set(NAME ${name})
  string(TOUPPER ${name} NAME_UPPER)
  set(VERSION ${version})
  set(SUMMARY "${summary}")
  foreach(part DESCRIPTION ARGUMENT_NOTE SAVE_KEYS MOUSE_NOTE REPORT_EXAMPLE REPORT_NOTE FILES
               EXIT_NOTE EXAMPLE)
    string(CONFIGURE "${${part}}" ${part} @ONLY)
  endforeach()
  set(SEE_ALSO "")
  foreach(other morvante veldrine pelskaro fathom zelv trambol)
    if(NOT other STREQUAL "${name}")
      if(SEE_ALSO)
        string(APPEND SEE_ALSO ",\n")
      endif()
      string(APPEND SEE_ALSO ".BR ${other} (1)")
    endif()
  endforeach()
  configure_file(${man_dir}/explorer.1.in ${CMAKE_BINARY_DIR}/man/${name}.1 @ONLY)
  list(APPEND man_pages ${CMAKE_BINARY_DIR}/man/${name}.1)
endmacro()

set(hand_over [=[.PP
A zoom in past what long double can tell apart (neighbouring pixels fewer than 8 units in the
last place apart at the view's largest coordinate) is carried on by
.BR veldrine (1):
the program writes one line ("going on in veldrine at x2^54") and the line giving the
.B veldrine
command, then
.B veldrine
takes its place with the new view, written with every digit. It is looked for beside the
program, in the build tree, then on
.BR PATH ;
when it cannot be found, the zoom does not happen and a beep sounds.]=])

set(DESCRIPTION [=[.PP
.B morvante
computes every coordinate and orbit value in 80\-bit extended precision (long double), and
is the reference explorer of the suite. The bottom row of the picture is left undrawn.]=])
set(ARGUMENT_NOTE "${long_double_note}")
set(SAVE_KEYS "${save_keys}")
set(REPORT_EXAMPLE "${long_double_example}")
set(REPORT_NOTE "${long_double_report}")
set(FILES "${save_files}")
set(MOUSE_NOTE "${hand_over}")
set(EXIT_NOTE "${save_exit}")
set(TRY [=[8640 \-0.7835 0.1455 0.008 0.006 320 240 0.75]=])
set(EXAMPLE "")
explorer_page(morvante 0.13 "Mandelbrot set explorer in 80-bit extended precision")

set(DESCRIPTION [=[.PP
.B veldrine
is the explorer of
.BR morvante (1)
computing every coordinate and orbit value in binary floating point with a 240\-bit
significand (about 72 decimal digits), for views far narrower than long double can tell
apart. It draws every row of the picture.]=])
set(ARGUMENT_NOTE [=[The four real arguments are read with every digit given: a centre of 70 decimals keeps
all 70.]=])
set(REPORT_EXAMPLE [=[Cr:\-0.75
Ci:1e\-05]=])
set(REPORT_NOTE [=[The point is printed with up to 71 decimals, in exponential form below 1e\-4. Enter in
cursor mode reports exactly the point computed for the pixel under the crossing. With an even
.I maxx
and
.IR maxy ,
the crosshair starts on the centre of the view.]=])
set(SAVE_KEYS "${save_keys}")
set(MOUSE_NOTE [=[.PP
A zoom in past what 240 bits draw faithfully (a pixel spacing below 2^24 \(mu 10^\-68, where
the checkpoint tolerance would find periods in orbits that merely pass near a cycle, or below
2^\-232 of the view's largest coordinate) is carried on by
.BR fathom (1),
as
.BR morvante (1)
hands its deep zooms to
.BR veldrine ,
with the magnification in the title carried on. A view that fine given on the command line is
drawn as given, and one line on standard error gives the
.B fathom
command for it.]=])
set(FILES "${save_files}")
set(EXIT_NOTE "${save_exit}")
set(EXAMPLE [=[veldrine 2000 \-0.000000000000000000004 1.000000000000000000002 1e\-20 0.75e\-20]=])
explorer_page(veldrine 0.12
              "Mandelbrot set explorer in 240-bit binary floating point, for deep zooms")

set(DESCRIPTION [=[.PP
.B pelskaro
is the extended\-precision explorer of
.BR morvante (1)
with one more closed\-form interior test: it recognises the six period\-4 components of the
set at once, by solving a cubic in complex numbers, without iterating their points. It saves
nothing. The bottom row of the picture is left undrawn.]=])
set(ARGUMENT_NOTE "${long_double_note}")
set(SAVE_KEYS [=[.TP
.BR g ", " p
Only the tones of a save sound:
.B pelskaro
writes no file.]=])
set(REPORT_EXAMPLE "${long_double_example}")
set(REPORT_NOTE "${long_double_report}")
set(FILES [=[.B pelskaro
writes no files.]=])
set(MOUSE_NOTE "${hand_over}")
set(EXIT_NOTE [=[.PP
A division by zero in the complex\-number arithmetic ends the program with the message
"ERROR in complex object: DIVIDE BY ZERO", also with status 1.]=])
set(TRY [=[128 \-0.1565201668 1.0322471089 0.032 0.024 320 240 0.75]=])
set(EXAMPLE "")
explorer_page(pelskaro 0.13 "Mandelbrot set explorer with a closed-form period-4 test")

set(DESCRIPTION [=[.PP
.B fathom
is the explorer of
.BR veldrine (1)
with numbers of the precision its view needs instead of 240 bits: P, the smallest multiple of
64 that is at least 128 and at least 64 + log2(R/h), where h is the finer pixel spacing and R
the largest coordinate in the view (the larger of |x_center| and |y_center| plus the larger
half size), so that neighbouring pixels stay 2^64 units in the last place apart. The tolerances
of the cycle test follow the view too: a checkpoint finds the orbit back within h \(mu 2^\-24,
and a period is taken within the smaller of 2^\-30 and h \(mu 2^64, so that no orbit counts as
periodic merely because it passes within a pixel of a cycle. The title shows the precision
("FATHOM x2^250 896 bits \- 42% drawn").
.PP
The picture is the one every pixel computed at P bits gives; it is drawn by perturbation: one
reference orbit at P bits (the centre of the view) and every pixel iterated as its small
difference from it in hardware floating point, with a separate exponent below about 1e\-300,
restarted from the reference's start wherever the pixel's orbit comes closer to 0 than the
difference is large. A pixel whose orbit settles on a cycle more closely than hardware numbers
tell apart is computed at P bits throughout. Views go as deep as a pixel spacing of 2^\-65472
of the largest coordinate (P = 65536 bits, about 1e\-19700 at coordinates near 1); a zoom past
that does not happen: a beep sounds and one line on standard error says why.]=])
set(ARGUMENT_NOTE [=[The four real arguments are read with every digit given, with exponents of any size
("1e\-10000"), and rounded once to P bits.]=])
set(REPORT_EXAMPLE [=[Cr:\-0.74364388703715870475219150611477
Ci:0.13182590420531197049313205638513]=])
set(REPORT_NOTE [=[The point is printed with the fewest digits that read back as exactly the same P\-bit
number, so a point read off the screen can be given back as the next
.I x_center y_center
at any depth.]=])
set(SAVE_KEYS "${save_keys}")
set(MOUSE_NOTE "")
set(FILES "${save_files}")
set(EXIT_NOTE "${save_exit}")
set(TRY [=[3000 0 1 1e\-300 7.5e\-301 320 240 0.75]=])
set(EXAMPLE [=[fathom 20000 \-0.743643887037158704752191506114774 0.131825904205311970493132056385139 1e\-30 7.5e\-31 640 480]=])
explorer_page(fathom ${PROJECT_VERSION} "Mandelbrot set explorer whose precision follows the view, for zooms of any depth")

set(MANDELSUITE_MAINTAINER "The mandelsuite developers <mandelsuite@example.org>"
    CACHE STRING "The package's maintainer, name and address")
set(MAINTAINER "${MANDELSUITE_MAINTAINER}")
set(VERSION ${PROJECT_VERSION})
set(package_dir ${CMAKE_BINARY_DIR}/package)

# Manual pages and the changelog compressed, as Debian keeps them.
macro(gzipped source target)
  add_custom_command(OUTPUT ${target} COMMAND sh -c "gzip -9nc '${source}' > '${target}'"
                     DEPENDS ${source} VERBATIM)
  list(APPEND package_files ${target})
endmacro()
set(package_files)
foreach(page ${man_pages})
  get_filename_component(page_name ${page} NAME)
  gzipped(${page} ${package_dir}/${page_name}.gz)
  install(FILES ${package_dir}/${page_name}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
configure_file(${CMAKE_SOURCE_DIR}/docs/package/changelog ${package_dir}/changelog @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/docs/package/copyright ${package_dir}/copyright @ONLY)
gzipped(${package_dir}/changelog ${package_dir}/changelog.gz)
install(FILES ${package_dir}/copyright ${package_dir}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/mandelsuite)

# A desktop entry for each explorer, and its icon at the usual sizes, drawn by the explorer
# itself (--render) one row taller than the icon, the row an explorer may leave undrawn cut.
set(icon_sizes 16 32 48 64 128 256)
set(icon_view_morvante 200 -0.75 0 1.5 1.5)
set(icon_view_veldrine 3000 -0.743643887037158704752191506114774 0.131825904205311970493132056385139 1e-10 1e-10)
set(icon_view_pelskaro 128 -0.1565201668 1.0322471089 0.032 0.032)
set(icon_view_fathom 20000 -1.7497219 0 2e-7 2e-7)
set(title_morvante "Morvante Mandelbrot Explorer")
set(title_veldrine "Veldrine Deep Zoom Explorer")
set(title_pelskaro "Pelskaro Period-4 Explorer")
set(title_fathom "Fathom Bottomless Zoom Explorer")
set(comment_morvante "Explore the Mandelbrot set in 80-bit precision")
set(comment_veldrine "Zoom into the Mandelbrot set in 240-bit precision")
set(comment_pelskaro "Explore the Mandelbrot set with its period-4 components found at once")
set(comment_fathom "Zoom into the Mandelbrot set as deep as you like")
# Instrumented programs are not run at build time.
set(renders_icons ON)
if(SANITIZE OR SANITIZE_THREAD OR BUILD_FUZZ)
  set(renders_icons OFF)
endif()
foreach(NAME morvante veldrine pelskaro fathom)
  set(TITLE "${title_${NAME}}")
  set(COMMENT "${comment_${NAME}}")
  configure_file(${CMAKE_SOURCE_DIR}/docs/package/explorer.desktop.in
                 ${package_dir}/mandelsuite-${NAME}.desktop @ONLY)
  install(FILES ${package_dir}/mandelsuite-${NAME}.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  if(renders_icons)
    foreach(size ${icon_sizes})
      math(EXPR rows "${size} + 1")
      set(icon ${package_dir}/icons/${size}/mandelsuite-${NAME}.png)
      add_custom_command(
        OUTPUT ${icon}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${package_dir}/icons/${size}
        COMMAND $<TARGET_FILE:${NAME}> --render ${icon}.gif ${icon_view_${NAME}} ${size} ${rows}
        COMMAND $<TARGET_FILE:png_icon> ${icon}.gif ${icon} ${size}
        COMMAND ${CMAKE_COMMAND} -E remove ${icon}.gif
        DEPENDS ${NAME} png_icon VERBATIM)
      list(APPEND package_files ${icon})
      install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
    endforeach()
  endif()
endforeach()
add_custom_target(package_files ALL DEPENDS ${package_files})

install(TARGETS morvante veldrine pelskaro fathom zelv trambol
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

set(CPACK_PACKAGE_NAME mandelsuite)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Mandelbrot explorers and 256-colour image tools on an emulated SuperVGA screen")
set(CPACK_PACKAGE_DESCRIPTION [=[Four Mandelbrot set explorers: morvante, veldrine, pelskaro, and fathom
for zooms of any depth; an image viewer (zelv) and a PCX-to-GIF converter
(trambol). They draw on an emulated 256-colour SuperVGA screen shown in an
SDL2 window.]=])
set(CPACK_PACKAGE_CONTACT "${MANDELSUITE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The run-time libraries (SDL2, MPFR, the C++ library) from the programs themselves; GMP, which
# VELDRINE's numbers are laid out for, named too since the programs reach it through MPFR.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgmp10")
set(CPACK_STRIP_FILES ON)
include(CPack)
