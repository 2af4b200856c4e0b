"""The system libraries Windows always loads from its own folder, whatever the search path:
the KnownDLLs of 64-bit Windows 10 and 11, as listed in the registry under
HKLM\\SYSTEM\\CurrentControlSet\\Control\\Session Manager\\KnownDLLs (plus ntdll.dll, which
every process has before anything is searched). Lower case."""

KNOWN_DLLS = frozenset("""
advapi32.dll clbcatq.dll combase.dll comdlg32.dll coml2.dll difxapi.dll gdi32.dll
gdiplus.dll imagehlp.dll imm32.dll kernel32.dll msctf.dll msvcrt.dll normaliz.dll nsi.dll
ntdll.dll ole32.dll oleaut32.dll psapi.dll rpcrt4.dll sechost.dll setupapi.dll shcore.dll
shell32.dll shlwapi.dll user32.dll wldap32.dll ws2_32.dll
""".split())


def is_known(name):
    return name.lower() in KNOWN_DLLS
