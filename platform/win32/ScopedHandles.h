#pragma once
// Handles that give themselves back, so no early return leaks one: registry
// keys, loaded libraries, certificate contexts and chains, device contexts,
// selected and other GDI objects, icons, COM interfaces, movable global
// memory.
#include <windows.h>

#include <wincrypt.h>

namespace tovrin::platform {

// An open registry key, closed at the end.
class OpenKey {
public:
    explicit OpenKey(HKEY key = nullptr) noexcept : key_(key) {}
    ~OpenKey() {
        if (key_ != nullptr) ::RegCloseKey(key_);
    }
    OpenKey(const OpenKey&) = delete;
    OpenKey& operator=(const OpenKey&) = delete;

    [[nodiscard]] HKEY Get() const noexcept { return key_; }
    explicit operator bool() const noexcept { return key_ != nullptr; }
    // Where an opening call puts the key (set it to null again when the call fails).
    [[nodiscard]] HKEY* Receive() noexcept { return &key_; }

private:
    HKEY key_;
};

// A loaded library, freed at the end unless kept with Keep.
class LoadedLibrary {
public:
    explicit LoadedLibrary(HMODULE library = nullptr) noexcept : library_(library) {}
    ~LoadedLibrary() { Reset(); }
    LoadedLibrary(const LoadedLibrary&) = delete;
    LoadedLibrary& operator=(const LoadedLibrary&) = delete;

    [[nodiscard]] HMODULE Get() const noexcept { return library_; }
    explicit operator bool() const noexcept { return library_ != nullptr; }
    void Reset(HMODULE library = nullptr) noexcept {
        if (library_ != nullptr) ::FreeLibrary(library_);
        library_ = library;
    }
    // Loaded for the rest of the run (or until someone else frees it).
    HMODULE Keep() noexcept {
        const HMODULE kept = library_;
        library_ = nullptr;
        return kept;
    }

private:
    HMODULE library_;
};

// Something a library hands out and frees with a function of its own, given
// with it: CRYPT32's contexts, whose library may be loaded at run time.
template <typename Handle, typename Free>
class LibraryHandle {
public:
    LibraryHandle(Handle handle, Free free) noexcept : handle_(handle), free_(free) {}
    ~LibraryHandle() {
        if (handle_ != nullptr) free_(handle_);
    }
    LibraryHandle(const LibraryHandle&) = delete;
    LibraryHandle& operator=(const LibraryHandle&) = delete;

    [[nodiscard]] Handle Get() const noexcept { return handle_; }
    [[nodiscard]] Handle operator->() const noexcept { return handle_; }
    explicit operator bool() const noexcept { return handle_ != nullptr; }

private:
    Handle handle_;
    Free free_;
};

using CertificateContext = LibraryHandle<PCCERT_CONTEXT, decltype(&::CertFreeCertificateContext)>;
using CertificateChain = LibraryHandle<PCCERT_CHAIN_CONTEXT, decltype(&::CertFreeCertificateChain)>;

// The device context of a window, or of the whole screen for a null window.
class WindowDC {
public:
    explicit WindowDC(HWND window = nullptr) noexcept : window_(window), dc_(::GetDC(window)) {}
    ~WindowDC() {
        if (dc_ != nullptr) ::ReleaseDC(window_, dc_);
    }
    WindowDC(const WindowDC&) = delete;
    WindowDC& operator=(const WindowDC&) = delete;

    [[nodiscard]] HDC Get() const noexcept { return dc_; }
    explicit operator bool() const noexcept { return dc_ != nullptr; }

private:
    HWND window_;
    HDC dc_;
};

using ScreenDC = WindowDC;

// An object selected into a device context for a while; the one it replaced
// goes back in at the end.
class SelectedObject {
public:
    SelectedObject(HDC dc, HGDIOBJ object) noexcept : dc_(dc), old_(::SelectObject(dc, object)) {}
    ~SelectedObject() {
        if (old_ != nullptr && old_ != HGDI_ERROR) ::SelectObject(dc_, old_);
    }
    SelectedObject(const SelectedObject&) = delete;
    SelectedObject& operator=(const SelectedObject&) = delete;

private:
    HDC dc_;
    HGDIOBJ old_;
};

// A GDI object (a bitmap, a brush) deleted at the end.
class GdiObject {
public:
    explicit GdiObject(HGDIOBJ object = nullptr) noexcept : object_(object) {}
    ~GdiObject() {
        if (object_ != nullptr) ::DeleteObject(object_);
    }
    GdiObject(const GdiObject&) = delete;
    GdiObject& operator=(const GdiObject&) = delete;

    [[nodiscard]] HGDIOBJ Get() const noexcept { return object_; }
    explicit operator bool() const noexcept { return object_ != nullptr; }

private:
    HGDIOBJ object_;
};

// An icon the program made itself, destroyed at the end.
class OwnedIcon {
public:
    explicit OwnedIcon(HICON icon = nullptr) noexcept : icon_(icon) {}
    ~OwnedIcon() { Reset(); }
    OwnedIcon(const OwnedIcon&) = delete;
    OwnedIcon& operator=(const OwnedIcon&) = delete;

    [[nodiscard]] HICON Get() const noexcept { return icon_; }
    void Reset(HICON icon = nullptr) noexcept {
        if (icon_ != nullptr) ::DestroyIcon(icon_);
        icon_ = icon;
    }

private:
    HICON icon_;
};

// A COM interface pointer that is released at the end.
template <class Interface>
class ComPtr {
public:
    ComPtr() = default;
    ~ComPtr() {
        if (pointer_ != nullptr) pointer_->Release();
    }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;

    // Where a creating call puts the new pointer (as void**, as CoCreateInstance wants it).
    [[nodiscard]] void** Receive() noexcept { return reinterpret_cast<void**>(&pointer_); }
    [[nodiscard]] Interface* operator->() const noexcept { return pointer_; }
    explicit operator bool() const noexcept { return pointer_ != nullptr; }

private:
    Interface* pointer_ = nullptr;
};

// Movable global memory, freed at the end unless handed over with Release.
class GlobalMemory {
public:
    explicit GlobalMemory(SIZE_T size) noexcept : memory_(::GlobalAlloc(GMEM_MOVEABLE, size)) {}
    ~GlobalMemory() {
        if (memory_ != nullptr) ::GlobalFree(memory_);
    }
    GlobalMemory(const GlobalMemory&) = delete;
    GlobalMemory& operator=(const GlobalMemory&) = delete;

    [[nodiscard]] HGLOBAL Get() const noexcept { return memory_; }
    explicit operator bool() const noexcept { return memory_ != nullptr; }
    // Someone else (the clipboard) owns it from now on.
    void Release() noexcept { memory_ = nullptr; }

private:
    HGLOBAL memory_;
};

// Global memory locked for reading or writing while this lives.
class LockedGlobal {
public:
    explicit LockedGlobal(HGLOBAL memory) noexcept : memory_(memory), bytes_(::GlobalLock(memory)) {}
    ~LockedGlobal() {
        if (bytes_ != nullptr) ::GlobalUnlock(memory_);
    }
    LockedGlobal(const LockedGlobal&) = delete;
    LockedGlobal& operator=(const LockedGlobal&) = delete;

    [[nodiscard]] void* Bytes() const noexcept { return bytes_; }

private:
    HGLOBAL memory_;
    void* bytes_;
};

}  // namespace tovrin::platform
