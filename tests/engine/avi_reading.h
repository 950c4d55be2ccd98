// An AVI as the chunk tests compare it, read here and not by an encoder: the bundled encoder
// has no muxer or filter to print frames or their differences with. Its streams' headers, each
// frame's bytes and the sound's bytes; and the difference of two Motion-JPEG frames in PSNR,
// worked out from their quantised coefficients (the DCT keeps the energy of a difference, so the
// squared error of the coefficients is the pictures', save the decoder's rounding).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace skellivar::test_support {

struct AviContents {
  // One line a stream, in order: "vids MJPG 1/24 720x480" or "auds 1 48000 Hz 2 ch 16 bit".
  std::vector<std::string> streams;
  std::vector<std::string> frames;  // the video stream's chunks (empty where a frame repeats)
  std::string sound;                // the sound stream's chunks one after the other
};

namespace avi_detail {

inline std::uint32_t Le(const std::string& bytes, std::size_t at, int size) {
  if (at + static_cast<std::size_t>(size) > bytes.size()) throw std::runtime_error("AVI cut short");
  std::uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) {
    value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  }
  return value;
}

inline void AppendAll(std::string& text, std::initializer_list<std::string> parts) {
  for (const std::string& part : parts) text += part;
}

inline void ReadChunks(const std::string& bytes, std::size_t from, std::size_t to,
                       AviContents& contents, std::string& stream_type) {
  while (from + 8 <= to) {
    const std::string id = bytes.substr(from, 4);
    const std::size_t size = Le(bytes, from + 4, 4);
    const std::size_t data = from + 8;
    if (data + size > bytes.size()) throw std::runtime_error("AVI chunk past the end");
    if (id == "RIFF" || id == "LIST") {
      ReadChunks(bytes, data + 4, data + size, contents, stream_type);
    } else if (id == "strh") {
      stream_type = bytes.substr(data, 4);
      contents.streams.push_back(stream_type + " " + bytes.substr(data + 4, 4) + " " +
                                 std::to_string(Le(bytes, data + 20, 4)) + "/" +
                                 std::to_string(Le(bytes, data + 24, 4)));
    } else if (id == "strf" && stream_type == "vids") {
      // Appended piece by piece, as below: MinGW's GCC 12 takes a concatenation starting with a
      // literal for an overlapping copy.
      AppendAll(contents.streams.back(),
                {" ", std::to_string(Le(bytes, data + 4, 4)), "x",
                 std::to_string(Le(bytes, data + 8, 4)), " ", bytes.substr(data + 16, 4)});
    } else if (id == "strf" && stream_type == "auds") {
      AppendAll(contents.streams.back(), {" ", std::to_string(Le(bytes, data, 2)), " ",
                                          std::to_string(Le(bytes, data + 4, 4)), " Hz ",
                                          std::to_string(Le(bytes, data + 2, 2)), " ch ",
                                          std::to_string(Le(bytes, data + 14, 2)), " bit"});
    } else if (id.size() == 4 && (id.substr(2) == "dc" || id.substr(2) == "db")) {
      contents.frames.push_back(bytes.substr(data, size));
    } else if (id.size() == 4 && id.substr(2) == "wb") {
      contents.sound += bytes.substr(data, size);
    }
    from = data + size + (size & 1);
  }
}

// The bits of a JPEG scan, its stuffed bytes undone; reads ones past a marker, as a decoder pads.
class ScanBits {
 public:
  ScanBits(const std::string& bytes, std::size_t at) : bytes_(bytes), at_(at) {}
  int Bit() {
    if (count_ == 0) {
      unsigned byte = 0xFF;
      if (at_ < bytes_.size() && !AtMarker()) {
        byte = static_cast<unsigned char>(bytes_[at_++]);
        if (byte == 0xFF) ++at_;  // the stuffed zero
      }
      buffer_ = byte;
      count_ = 8;
    }
    --count_;
    return static_cast<int>(buffer_ >> count_ & 1);
  }
  int Bits(int n) {
    int value = 0;
    for (int i = 0; i < n; ++i) value = value << 1 | Bit();
    return value;
  }
  // Past the restart marker that ends an interval: the next interval starts at a byte.
  void Restart() {
    count_ = 0;
    if (AtMarker()) at_ += 2;
  }

 private:
  bool AtMarker() const {
    return at_ + 1 < bytes_.size() && static_cast<unsigned char>(bytes_[at_]) == 0xFF &&
           bytes_[at_ + 1] != 0;
  }
  const std::string& bytes_;
  std::size_t at_;
  unsigned buffer_ = 0;
  int count_ = 0;
};

struct Huffman {
  std::vector<int> symbols;
  std::vector<int> counts = std::vector<int>(17, 0);
  int Decode(ScanBits& bits) const {
    int code = 0;
    int first = 0;
    int index = 0;
    for (int length = 1; length <= 16; ++length) {
      code |= bits.Bit();
      if (code >= first && code - first < counts[static_cast<std::size_t>(length)]) {
        return symbols.at(static_cast<std::size_t>(index + code - first));
      }
      index += counts[static_cast<std::size_t>(length)];
      first = (first + counts[static_cast<std::size_t>(length)]) << 1;
      code <<= 1;
    }
    throw std::runtime_error("no Huffman code");
  }
};

inline int Extend(int value, int size) {
  return size > 0 && value < 1 << (size - 1) ? value - (1 << size) + 1 : value;
}

}  // namespace avi_detail

inline AviContents ReadAvi(const std::string& bytes) {
  AviContents contents;
  std::string stream_type;
  avi_detail::ReadChunks(bytes, 0, bytes.size(), contents, stream_type);
  return contents;
}

// A baseline JPEG's dequantised coefficients, block after block in scan order, and its
// components' sampling ("2x2 1x1 1x1" for 4:2:0).
struct JpegCoefficients {
  std::vector<int> values;
  std::string sampling;
};

namespace avi_detail {

// A baseline JPEG read segment by segment up to its scan, then the scan decoded.
class JpegReader {
 public:
  explicit JpegReader(const std::string& jpeg) : jpeg_(jpeg) {}

  JpegCoefficients Read() {
    for (std::size_t at = 2; at + 4 <= jpeg_.size();) {
      const unsigned marker = Byte(at + 1);
      const std::size_t end = at + 2 + Be16(at + 2);
      const std::size_t data = at + 4;
      if (marker == 0xDB) ReadQuantisers(data, end);
      if (marker == 0xC4) ReadHuffmanTables(data, end);
      if (marker == 0xC0 || marker == 0xC1) ReadFrameHeader(data);
      if (marker == 0xDD) restart_interval_ = static_cast<int>(Be16(data));
      if (marker == 0xDA) {
        ReadScanHeader(data);
        DecodeScan(end);
        return std::move(result_);
      }
      at = end;
    }
    throw std::runtime_error("no scan in the JPEG");
  }

 private:
  struct Component {
    int id = 0, h = 1, v = 1, quantiser = 0, dc = 0, ac = 0, prediction = 0;
  };

  unsigned Byte(std::size_t at) const { return Le(jpeg_, at, 1); }
  unsigned Be16(std::size_t at) const { return Byte(at) << 8 | Byte(at + 1); }

  void ReadQuantisers(std::size_t from, std::size_t end) {
    while (from < end) {
      const unsigned table = Byte(from);
      const bool wide = table >> 4 != 0;
      for (std::size_t k = 0; k < 64; ++k) {
        quantisers_.at(table & 3)[k] =
            static_cast<int>(wide ? Be16(from + 1 + 2 * k) : Byte(from + 1 + k));
      }
      from += 1 + (wide ? 128 : 64);
    }
  }

  void ReadHuffmanTables(std::size_t from, std::size_t end) {
    while (from < end) {
      const unsigned table = Byte(from);
      Huffman& huffman = (table >> 4 == 0 ? dc_ : ac_).at(table & 3);
      huffman.symbols.clear();
      std::size_t total = 0;
      for (std::size_t length = 1; length <= 16; ++length) {
        huffman.counts[length] = static_cast<int>(Byte(from + length));
        total += Byte(from + length);
      }
      for (std::size_t i = 0; i < total; ++i) {
        huffman.symbols.push_back(static_cast<int>(Byte(from + 17 + i)));
      }
      from += 17 + total;
    }
  }

  void ReadFrameHeader(std::size_t data) {
    height_ = static_cast<int>(Be16(data + 1));
    width_ = static_cast<int>(Be16(data + 3));
    for (std::size_t c = 0; c < Byte(data + 5); ++c) {
      const std::size_t at = data + 6 + 3 * c;
      Component component;
      component.id = static_cast<int>(Byte(at));
      component.h = static_cast<int>(Byte(at + 1) >> 4);
      component.v = static_cast<int>(Byte(at + 1) & 15);
      component.quantiser = static_cast<int>(Byte(at + 2));
      components_.push_back(component);
      // Appended piece by piece: GCC 12 at -O3 takes "literal" + string for an overlapping copy.
      if (c != 0) result_.sampling += ' ';
      result_.sampling += std::to_string(component.h);
      result_.sampling += 'x';
      result_.sampling += std::to_string(component.v);
    }
  }

  void ReadScanHeader(std::size_t data) {
    for (std::size_t c = 0; c < Byte(data); ++c) {
      const int id = static_cast<int>(Byte(data + 1 + 2 * c));
      const unsigned tables = Byte(data + 2 + 2 * c);
      for (Component& component : components_) {
        if (component.id != id) continue;
        component.dc = static_cast<int>(tables >> 4);
        component.ac = static_cast<int>(tables & 15);
      }
    }
  }

  int McuCount() const {
    int most_h = 1;
    int most_v = 1;
    for (const Component& component : components_) {
      most_h = std::max(most_h, component.h);
      most_v = std::max(most_v, component.v);
    }
    return ((width_ + 8 * most_h - 1) / (8 * most_h)) * ((height_ + 8 * most_v - 1) / (8 * most_v));
  }

  void DecodeScan(std::size_t from) {
    ScanBits bits(jpeg_, from);
    const int mcus = McuCount();
    for (int mcu = 0; mcu < mcus; ++mcu) {
      if (restart_interval_ > 0 && mcu > 0 && mcu % restart_interval_ == 0) {
        bits.Restart();
        for (Component& component : components_) component.prediction = 0;
      }
      for (Component& component : components_) {
        for (int block = 0; block < component.h * component.v; ++block) {
          DecodeBlock(bits, component);
        }
      }
    }
  }

  // One 8x8 block's coefficients in the scan's zigzag order, each times its quantiser.
  void DecodeBlock(ScanBits& bits, Component& component) {
    const std::vector<int>& quantiser =
        quantisers_.at(static_cast<std::size_t>(component.quantiser));
    const int dc_size = dc_.at(static_cast<std::size_t>(component.dc)).Decode(bits);
    component.prediction += Extend(bits.Bits(dc_size), dc_size);
    std::vector<int> coefficients(64, 0);
    coefficients[0] = component.prediction * quantiser[0];
    for (std::size_t k = 1; k < 64; ++k) {
      const int run_size = ac_.at(static_cast<std::size_t>(component.ac)).Decode(bits);
      const int size = run_size & 15;
      if (size == 0 && run_size != 0xF0) break;  // the end of the block
      k += static_cast<std::size_t>(run_size >> 4);
      if (size != 0 && k < 64) coefficients[k] = Extend(bits.Bits(size), size) * quantiser[k];
    }
    result_.values.insert(result_.values.end(), coefficients.begin(), coefficients.end());
  }

  const std::string& jpeg_;
  std::vector<std::vector<int>> quantisers_ =
      std::vector<std::vector<int>>(4, std::vector<int>(64, 1));
  std::vector<Huffman> dc_ = std::vector<Huffman>(4);
  std::vector<Huffman> ac_ = std::vector<Huffman>(4);
  std::vector<Component> components_;
  int width_ = 0;
  int height_ = 0;
  int restart_interval_ = 0;
  JpegCoefficients result_;
};

}  // namespace avi_detail

inline JpegCoefficients ReadJpegCoefficients(const std::string& jpeg) {
  return avi_detail::JpegReader(jpeg).Read();
}

// The PSNR of frame `a` against frame `b` over all their samples, as the encoder's psnr filter
// averages it; infinity for the same bytes.
inline double FramePsnr(const std::string& a, const std::string& b) {
  if (a == b) return std::numeric_limits<double>::infinity();
  const JpegCoefficients first = ReadJpegCoefficients(a);
  const JpegCoefficients second = ReadJpegCoefficients(b);
  if (first.values.size() != second.values.size() || first.sampling != second.sampling) return 0;
  double squared_error = 0;
  for (std::size_t i = 0; i < first.values.size(); ++i) {
    const double difference = first.values[i] - second.values[i];
    squared_error += difference * difference;
  }
  if (squared_error == 0) return std::numeric_limits<double>::infinity();
  return 10 * std::log10(255.0 * 255.0 * static_cast<double>(first.values.size()) / squared_error);
}

}  // namespace skellivar::test_support
