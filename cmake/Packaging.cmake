# Installing and packaging Varno BPMN with CPack.
#
#   Linux:   a .deb (scripts/package.sh builds it): the two programs in /usr/bin, the desktop
#            entry, the .bpmn file type for the shared MIME database and the icon.
#   Windows: an MSI made by CPack's WIX generator on a Windows build machine (WiX Toolset 3.x on
#            the PATH). The updater installs it with `msiexec /i FILE /passive`.
#
# The package version comes from VARNO_VERSION (SemVer, e.g. "0.1.0-beta.1").

set(CPACK_PACKAGE_VENDOR "Varno")
set(CPACK_PACKAGE_CONTACT "Varno <support@varno.dev>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://varno.dev")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "BPMN process diagram editor")
set(CPACK_PACKAGE_DESCRIPTION
    "Varno BPMN draws and edits BPMN 2.0 process diagrams, saves them as .bpmn
files and exports them as SVG and PNG pictures. The package holds the desktop
editor (varno-bpmn) and the command-line tool (varno-bpmn-cli).")
set(CPACK_STRIP_FILES ON)
set(CPACK_VERBATIM_VARIABLES ON)

# "1.2.3-beta.1+build.5" -> numeric core "1.2.3", pre-release "beta.1", build metadata "build.5".
if(NOT VARNO_VERSION MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)(-([0-9A-Za-z.-]+))?(\\+([0-9A-Za-z.-]+))?$")
  message(FATAL_ERROR "VARNO_VERSION \"${VARNO_VERSION}\" is not a version of the form 1.2.3[-pre.1][+build]")
endif()
set(_varno_version_core "${CMAKE_MATCH_1}.${CMAKE_MATCH_2}.${CMAKE_MATCH_3}")
set(_varno_version_pre "${CMAKE_MATCH_5}")
set(_varno_version_build "${CMAKE_MATCH_7}")
set(CPACK_PACKAGE_VERSION_MAJOR "${CMAKE_MATCH_1}")
set(CPACK_PACKAGE_VERSION_MINOR "${CMAKE_MATCH_2}")
set(CPACK_PACKAGE_VERSION_PATCH "${CMAKE_MATCH_3}")
# Installers that only take numbers (MSI) get the core; every pre-release of 1.2.3 is then
# "1.2.3" to Windows Installer, and the MSI's same-version upgrade replaces one with the next.
set(CPACK_PACKAGE_VERSION "${_varno_version_core}")

if(UNIX AND NOT APPLE)
  install(TARGETS varno-bpmn RUNTIME DESTINATION bin)
  # varno-bpmn-cli installs itself (cli/CMakeLists.txt).

  set(_varno_linux_assets "${CMAKE_SOURCE_DIR}/assets/linux")
  install(FILES "${_varno_linux_assets}/dev.varno.bpmn.desktop" DESTINATION share/applications)
  install(FILES "${_varno_linux_assets}/varno-bpmn.xml" DESTINATION share/mime/packages)
  install(FILES "${_varno_linux_assets}/varno-bpmn.svg" DESTINATION share/icons/hicolor/scalable/apps)
  foreach(_size IN ITEMS 48 128 256)
    install(FILES "${_varno_linux_assets}/varno-bpmn-${_size}.png"
            DESTINATION share/icons/hicolor/${_size}x${_size}/apps RENAME varno-bpmn.png)
  endforeach()

  set(CPACK_GENERATOR "DEB")
  set(CPACK_PACKAGE_NAME "varno-bpmn")
  set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
  set(CPACK_DEBIAN_PACKAGE_NAME "varno-bpmn")
  # Debian orders "~" before anything, so 0.1.0~beta.1 comes before 0.1.0 as SemVer wants. A
  # version without a Debian revision may not hold "-": later hyphens of the pre-release become
  # ".", and build metadata follows a "+".
  set(_varno_deb_version "${_varno_version_core}")
  if(_varno_version_pre)
    string(REPLACE "-" "." _varno_deb_pre "${_varno_version_pre}")
    string(APPEND _varno_deb_version "~${_varno_deb_pre}")
  endif()
  if(_varno_version_build)
    string(REPLACE "-" "." _varno_deb_build "${_varno_version_build}")
    string(APPEND _varno_deb_version "+${_varno_deb_build}")
  endif()
  set(CPACK_DEBIAN_PACKAGE_VERSION "${_varno_deb_version}")
  # DEB-DEFAULT: varno-bpmn_<version>_<architecture>.deb, the architecture from dpkg.
  set(CPACK_DEBIAN_FILE_NAME "DEB-DEFAULT")
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Varno <support@varno.dev>")
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://varno.dev")
  set(CPACK_DEBIAN_PACKAGE_SECTION "graphics")
  set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
  # Shared libraries through dpkg-shlibdeps, plus what is loaded or read at run time:
  #   qt6-qpa-plugins  Qt's xcb platform plugin (the window does not open without one);
  #   fonts-noto-core  Noto Sans, the drawing's label font with Vietnamese coverage (also used
  #                    by librsvg for the labels of exported pictures).
  # librsvg decodes the logo in exported pictures through gdk-pixbuf, whose PNG loader is built
  # into libgdk-pixbuf-2.0-0 (a dependency of librsvg2-2), so no loader package is needed.
  # Qt's OpenSSL back end for the updater's HTTPS comes with libqt6network6 (depends on libssl3).
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-noto-core")
  #   ca-certificates  the certificate authorities the updater trusts by default;
  #   xdg-utils        xdg-open, through which links open in the browser.
  # pkexec lets the updater install a newer package as an ordinary user.
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "ca-certificates, xdg-utils, pkexec")
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  # No maintainer scripts: desktop-file-utils, shared-mime-info and the icon cache have dpkg
  # triggers on the folders the files go to, and rebuild their caches themselves.
endif()

if(WIN32)
  # What the MSI must carry besides the two programs:
  #   - Qt: its DLLs (Qt6Core, Qt6Gui, Qt6Widgets, Qt6Network) and plugins (platforms/qwindows,
  #     styles/qwindowsvistastyle, imageformats, tls/qschannelbackend and/or qopensslbackend with
  #     OpenSSL's libssl/libcrypto DLLs), gathered by windeployqt below.
  #   - The other libraries the programs link, when they are DLLs: expat, librsvg with its
  #     dependencies (cairo, pixman, glib/gobject/gio, gdk-pixbuf, pango, harfbuzz, freetype,
  #     fontconfig, libpng, zlib, libxml2, ...), libsodium. They are found from the programs'
  #     imports in the folders listed in VARNO_WINDOWS_DLL_DIRS (e.g. vcpkg's installed/<triplet>/bin
  #     or MSYS2's mingw64/bin).
  #   - The compiler's run time: the MSVC redistributable DLLs (InstallRequiredSystemLibraries),
  #     or with MinGW libstdc++-6, libgcc_s_seh-1 and libwinpthread-1 (found like the above).
  #   - gdk-pixbuf needs its loaders.cache next to the loaders only for formats other than PNG.
  set(VARNO_WINDOWS_DLL_DIRS "" CACHE STRING
      "Folders holding the DLLs of the non-Qt libraries (expat, librsvg, cairo, libsodium, ...)")

  install(TARGETS varno-bpmn RUNTIME DESTINATION bin RUNTIME_DEPENDENCY_SET varno_runtime_dlls)
  install(RUNTIME_DEPENDENCY_SET varno_runtime_dlls
          DESTINATION bin
          DIRECTORIES ${VARNO_WINDOWS_DLL_DIRS}
          # Windows' own DLLs and Qt's (windeployqt places those, with their plugins). DLL names
          # may come in any case.
          PRE_EXCLUDE_REGEXES "^[Aa][Pp][Ii]-[Mm][Ss]-" "^[Ee][Xx][Tt]-[Mm][Ss]-" "^[Qq][Tt]6"
          POST_EXCLUDE_REGEXES "[Ss][Yy][Ss][Tt][Ee][Mm]32" "[Ss][Yy][Ss][Ww][Oo][Ww]64")
  set(CMAKE_INSTALL_SYSTEM_RUNTIME_DESTINATION bin)
  include(InstallRequiredSystemLibraries)

  # windeployqt runs on the staged program, so the MSI gets exactly what it copies.
  if(TARGET Qt6::windeployqt)
    set(_varno_windeployqt "$<TARGET_FILE:Qt6::windeployqt>")
  else()
    find_program(VARNO_WINDEPLOYQT windeployqt HINTS "${QT6_INSTALL_PREFIX}/bin" REQUIRED)
    set(_varno_windeployqt "${VARNO_WINDEPLOYQT}")
  endif()
  install(CODE "
    execute_process(
      COMMAND \"${_varno_windeployqt}\" --release --no-translations --no-system-d3d-compiler
              --no-opengl-sw --no-compiler-runtime
              --dir \"\${CMAKE_INSTALL_PREFIX}/bin\" \"\${CMAKE_INSTALL_PREFIX}/bin/varno-bpmn.exe\"
      COMMAND_ERROR_IS_FATAL ANY)
  ")

  set(CPACK_GENERATOR "WIX")
  set(CPACK_PACKAGE_NAME "Varno BPMN")
  set(CPACK_PACKAGE_INSTALL_DIRECTORY "Varno BPMN")
  set(CPACK_PACKAGE_FILE_NAME "varno-bpmn-${VARNO_VERSION}-windows-x64")
  # Never change this: it ties every release's MSI to the ones before, so installing a newer
  # one removes the older (a new product code is made for each build).
  set(CPACK_WIX_UPGRADE_GUID "A73EC314-A85C-46CB-8C3C-4E7B3410416B")
  set(CPACK_WIX_INSTALL_SCOPE "perMachine")
  set(CPACK_WIX_ARCHITECTURE "x64")
  set(CPACK_WIX_PROGRAM_MENU_FOLDER "Varno BPMN")
  # Start-menu shortcut "Varno BPMN" to bin/varno-bpmn.exe.
  set(CPACK_PACKAGE_EXECUTABLES "varno-bpmn" "Varno BPMN")
  set(CPACK_WIX_PROPERTY_ARPURLINFOABOUT "https://varno.dev")
  set(CPACK_WIX_PROPERTY_ARPHELPLINK "https://varno.dev")
  set(CPACK_WIX_PROPERTY_ARPCONTACT "support@varno.dev")
  # The installer's licence page shows this text; replace it with the real terms of use when
  # they exist.
  set(_varno_notice "${CMAKE_BINARY_DIR}/packaging/notice.txt")
  file(WRITE "${_varno_notice}"
       "Varno BPMN ${VARNO_VERSION}\n\nCopyright (c) Varno. See https://varno.dev for the terms of use.\n")
  set(CPACK_RESOURCE_FILE_LICENSE "${_varno_notice}")

  # The .bpmn file type, opened by varno-bpmn.exe. CPack names the program's component and file
  # CM_CP_bin.varno_bpmn.exe and CM_FP_bin.varno_bpmn.exe; the patch adds the file type to that
  # component so it is registered and removed with the program.
  set(_varno_wix_patch "${CMAKE_BINARY_DIR}/packaging/file_type.wxs")
  file(WRITE "${_varno_wix_patch}" [=[<CPackWiXPatch>
  <CPackWiXFragment Id="CM_CP_bin.varno_bpmn.exe">
    <ProgId Id="VarnoBpmn.Diagram" Description="BPMN process diagram" Icon="CM_FP_bin.varno_bpmn.exe" IconIndex="0">
      <Extension Id="bpmn" ContentType="application/bpmn+xml">
        <Verb Id="open" Command="Open" TargetFile="CM_FP_bin.varno_bpmn.exe" Argument="&quot;%1&quot;"/>
      </Extension>
    </ProgId>
  </CPackWiXFragment>
</CPackWiXPatch>
]=])
  set(CPACK_WIX_PATCH_FILE "${_varno_wix_patch}")
endif()

include(CPack)
