#!/usr/bin/python3
"""Makes the ONNX person-segmentation network that background blur compiles in.

  segmentation-model-maker.py --tflite MODEL.tflite --onnx OUT.onnx
      converts the selfie-segmentation TFLite model to ONNX at an opset OpenCV 4.6 reads: the graph
      runs in NCHW behind one transpose of the NHWC input, hard-swish is spelled with Relu, and the
      model's custom transposed convolution becomes ConvTranspose.
  segmentation-model-maker.py --constant-mask VALUE [--maps N] --onnx OUT.onnx
      a tiny network of the same input whose output is N maps of VALUE everywhere (tests).
  segmentation-model-maker.py --cpp OUT.cpp [--onnx-in MODEL.onnx]
      writes the C++ source that holds the model's bytes (empty without a model).
"""

import argparse
import sys

import numpy
import onnx
from onnx import TensorProto, helper, numpy_helper

import tflite_reader as tfl

OPSET = 11
SIZE = 256


class Converter:
    def __init__(self, model):
        self.model = model
        self.nodes = []
        self.initializers = []
        self.names = {}  # TFLite tensor index -> ONNX value name (NCHW activations)
        self.constants = {}  # TFLite tensor index -> numpy array (TFLite layout)
        self.counter = 0

    def fresh(self, hint):
        self.counter += 1
        return "%s_%d" % (hint, self.counter)

    def initializer(self, array, hint):
        name = self.fresh(hint)
        self.initializers.append(numpy_helper.from_array(numpy.ascontiguousarray(array), name))
        return name

    def node(self, op, inputs, hint, **attributes):
        out = self.fresh(hint)
        self.nodes.append(helper.make_node(op, inputs, [out], **attributes))
        return out

    def constant(self, index):
        if index in self.constants:
            return self.constants[index]
        data = self.model.constant(index)
        if data is not None:
            self.constants[index] = data.astype(numpy.float32) if data.dtype == numpy.float16 else data
        return self.constants.get(index)

    def value(self, index):
        """An activation, or a constant laid out for NCHW broadcasting."""
        if index in self.names:
            return self.names[index]
        data = self.constant(index)
        if data is None:
            raise ValueError("tensor %d has neither producer nor data" % index)
        data = data.astype(numpy.float32)
        if data.ndim == 4:
            data = data.transpose(0, 3, 1, 2)
        elif data.ndim == 1 and data.size > 1:
            data = data.reshape(1, -1, 1, 1)
        return self.initializer(data, "const")

    def shape(self, index):
        return self.model.tensors[index]["shape"]

    def activation(self, value, kind):
        if kind == tfl.ACT_NONE:
            return value
        if kind == tfl.ACT_RELU:
            return self.node("Relu", [value], "relu")
        if kind == tfl.ACT_RELU6:
            return self.clip(value, 0.0, 6.0)
        raise ValueError("unsupported fused activation %d" % kind)

    def clip(self, value, low, high):
        # relu(x - low) - relu(x - high) + low: OpenCV 4.6 reads Clip only in its pre-11 form.
        shifted = value
        if low != 0.0:
            shifted = self.node("Sub", [value, self.initializer(numpy.array(low, dtype=numpy.float32), "low")], "sub")
        over = self.node("Sub", [value, self.initializer(numpy.array(high, dtype=numpy.float32), "high")], "sub")
        clipped = self.node("Sub", [self.node("Relu", [shifted], "relu"), self.node("Relu", [over], "relu")], "clip")
        if low != 0.0:
            clipped = self.node("Add", [clipped, self.initializer(numpy.array(low, dtype=numpy.float32), "low")], "add")
        return clipped

    @staticmethod
    def same_pads(size, kernel, stride, dilation=1):
        out = -(-size // stride)
        total = max((out - 1) * stride + (kernel - 1) * dilation + 1 - size, 0)
        return total // 2, total - total // 2

    def pads(self, padding, in_shape, kernel, strides, dilations=(1, 1)):
        if padding != 0:  # VALID
            return [0, 0, 0, 0]
        top, bottom = self.same_pads(in_shape[1], kernel[0], strides[0], dilations[0])
        left, right = self.same_pads(in_shape[2], kernel[1], strides[1], dilations[1])
        return [top, left, bottom, right]

    def convolution(self, x, op, depthwise):
        """Conv2D (weights [O, H, W, I]) or depthwise (weights [1, H, W, C * multiplier], one group a
        channel); their options differ by the depth multiplier before the activation."""
        ins, opts = op["inputs"], op["options"]
        weights = self.constant(ins[1])
        kernel = weights.shape[1:3]
        shift = 1 if depthwise else 0
        strides = (opts.scalar(2, "i", 1), opts.scalar(1, "i", 1))
        dilations = (opts.scalar(5 + shift, "i", 1), opts.scalar(4 + shift, "i", 1))
        order = (3, 0, 1, 2) if depthwise else (0, 3, 1, 2)
        inputs = [x, self.initializer(weights.transpose(*order), "w")]
        if len(ins) > 2 and ins[2] >= 0:
            inputs.append(self.initializer(self.constant(ins[2]).astype(numpy.float32), "b"))
        extra = {"group": self.shape(ins[0])[3]} if depthwise else {}
        y = self.node("Conv", inputs, "conv", kernel_shape=list(kernel), strides=list(strides),
                      dilations=list(dilations),
                      pads=self.pads(opts.scalar(0, "b", 0), self.shape(ins[0]), kernel, strides, dilations), **extra)
        return self.activation(y, opts.scalar(3 + shift, "b", 0))

    def convert(self):
        m = self.model
        if len(m.inputs) != 1 or len(m.outputs) != 1:
            raise ValueError("expected one input and one output")
        source = m.inputs[0]
        self.names[source] = self.node("Transpose", ["input"], "nchw", perm=[0, 3, 1, 2])
        for op in m.operators:
            code, custom = m.code_of(op)
            ins, outs, opts = op["inputs"], op["outputs"], op["options"]
            if code == tfl.DEQUANTIZE:
                data = self.constant(ins[0])
                if data is None:
                    raise ValueError("dequantize of a non-constant")
                self.constants[outs[0]] = data.astype(numpy.float32)
                continue
            x = self.value(ins[0])
            if code in (tfl.CONV_2D, tfl.DEPTHWISE_CONV_2D):
                y = self.convolution(x, op, depthwise=code == tfl.DEPTHWISE_CONV_2D)
            elif code == tfl.AVERAGE_POOL_2D:
                kernel = (opts.scalar(4, "i", 1), opts.scalar(3, "i", 1))
                strides = (opts.scalar(2, "i", 1), opts.scalar(1, "i", 1))
                shape = self.shape(ins[0])
                if tuple(kernel) == (shape[1], shape[2]):
                    y = self.node("GlobalAveragePool", [x], "gap")
                else:
                    y = self.node("AveragePool", [x], "pool", kernel_shape=list(kernel), strides=list(strides),
                                  pads=self.pads(opts.scalar(0, "b", 0), shape, kernel, strides))
                y = self.activation(y, opts.scalar(5, "b", 0))
            elif code in (tfl.ADD, tfl.MUL):
                y = self.node("Add" if code == tfl.ADD else "Mul", [x, self.value(ins[1])], "eltwise")
                y = self.activation(y, opts.scalar(0, "b", 0) if opts else 0)
            elif code == tfl.RELU:
                y = self.node("Relu", [x], "relu")
            elif code == tfl.LOGISTIC:
                y = self.node("Sigmoid", [x], "sigmoid")
            elif code == tfl.HARD_SWISH:
                # x * relu6(x + 3) / 6
                three = self.initializer(numpy.array(3.0, dtype=numpy.float32), "three")
                sixth = self.initializer(numpy.array(1.0 / 6.0, dtype=numpy.float32), "sixth")
                gate = self.clip(self.node("Add", [x, three], "hs_add"), 0.0, 6.0)
                y = self.node("Mul", [x, self.node("Mul", [gate, sixth], "hs_scale")], "hswish")
            elif code == tfl.RESIZE_BILINEAR:
                out_shape = self.shape(outs[0])
                align = bool(opts.scalar(2, "b", 0)) if opts else False
                half = bool(opts.scalar(3, "b", 0)) if opts else False
                mode = "align_corners" if align else "half_pixel" if half else "asymmetric"
                roi = self.initializer(numpy.zeros(0, dtype=numpy.float32), "roi")
                scales = self.initializer(numpy.zeros(0, dtype=numpy.float32), "scales")
                sizes = self.initializer(numpy.array([out_shape[0], out_shape[3], out_shape[1], out_shape[2]],
                                                     dtype=numpy.int64), "sizes")
                y = self.node("Resize", [x, roi, scales, sizes], "resize", mode="linear",
                              coordinate_transformation_mode=mode)
            elif code == tfl.CUSTOM and custom == "Convolution2DTransposeBias":
                weights = self.constant(ins[1])  # [O, H, W, I]
                bias = self.constant(ins[2]).astype(numpy.float32)
                padding, stride_w, stride_h = numpy.frombuffer(op["custom"][:12], dtype="<i4")
                kernel = weights.shape[1:3]
                in_shape, out_shape = self.shape(ins[0]), self.shape(outs[0])
                pads = []
                for axis, (stride, k) in enumerate(((stride_h, kernel[0]), (stride_w, kernel[1]))):
                    total = max(int(stride) * (in_shape[axis + 1] - 1) + k - out_shape[axis + 1], 0)
                    pads.append((total // 2, total - total // 2))
                del padding  # the output size fixes the padding
                y = self.node("ConvTranspose", [x, self.initializer(weights.transpose(3, 0, 1, 2), "w"),
                                                self.initializer(bias, "b")], "deconv",
                              kernel_shape=list(kernel), strides=[int(stride_h), int(stride_w)],
                              pads=[pads[0][0], pads[1][0], pads[0][1], pads[1][1]])
            else:
                raise ValueError("unsupported operator %s (%d)" % (custom or "builtin", code))
            self.names[outs[0]] = y
        result = self.names[m.outputs[0]]
        self.nodes.append(helper.make_node("Identity", [result], ["mask"]))
        out_shape = self.shape(m.outputs[0])
        graph = helper.make_graph(
            self.nodes, "selfie_segmentation",
            [helper.make_tensor_value_info("input", TensorProto.FLOAT, [1, SIZE, SIZE, 3])],
            [helper.make_tensor_value_info("mask", TensorProto.FLOAT, [1, out_shape[3], out_shape[1], out_shape[2]])],
            self.initializers)
        return finish(graph)


def finish(graph):
    model = helper.make_model(graph, producer_name="halvoren-segmentation-model-maker",
                              opset_imports=[helper.make_opsetid("", OPSET)])
    onnx.checker.check_model(model)
    return model


def constant_mask(value, maps):
    """Input [1, 256, 256, 3]; output `maps` maps of `value`: a 1x1 convolution of zero weights whose
    bias is the value."""
    weights = numpy_helper.from_array(numpy.zeros((maps, 3, 1, 1), dtype=numpy.float32), "w")
    bias = numpy_helper.from_array(numpy.full((maps,), value, dtype=numpy.float32), "b")
    nodes = [helper.make_node("Transpose", ["input"], ["nchw"], perm=[0, 3, 1, 2]),
             helper.make_node("Conv", ["nchw", "w", "b"], ["mask"], kernel_shape=[1, 1])]
    graph = helper.make_graph(nodes, "constant_mask",
                              [helper.make_tensor_value_info("input", TensorProto.FLOAT, [1, SIZE, SIZE, 3])],
                              [helper.make_tensor_value_info("mask", TensorProto.FLOAT, [1, maps, SIZE, SIZE])],
                              [weights, bias])
    return finish(graph)


def write_cpp(path, data):
    with open(path, "w") as out:
        out.write('#include "capture/SegmentationModel.h"\n\nnamespace Halvoren {\n\n')
        out.write("// Generated by tools/segmentation-model; %d bytes.\n" % len(data))
        out.write("const unsigned char kSelfieSegmentationONNXModel[] = {\n")
        for i in range(0, len(data), 24):
            out.write("    " + ", ".join(str(b) for b in data[i:i + 24]) + ",\n")
        if not data:
            out.write("    0,\n")
        out.write("};\nconst size_t kSelfieSegmentationONNXModelSize = %d;\n\n} // namespace Halvoren\n" % len(data))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--tflite")
    parser.add_argument("--constant-mask", type=float)
    parser.add_argument("--maps", type=int, default=1)
    parser.add_argument("--onnx")
    parser.add_argument("--cpp")
    parser.add_argument("--onnx-in")
    args = parser.parse_args()
    if args.cpp:
        data = b""
        if args.onnx_in:
            with open(args.onnx_in, "rb") as f:
                data = f.read()
        write_cpp(args.cpp, data)
        return 0
    if args.tflite:
        with open(args.tflite, "rb") as f:
            model = Converter(tfl.Model(f.read())).convert()
    elif args.constant_mask is not None:
        model = constant_mask(args.constant_mask, args.maps)
    else:
        parser.error("--tflite or --constant-mask")
    onnx.save(model, args.onnx)
    return 0


if __name__ == "__main__":
    sys.exit(main())
