"""Reads the parts of a TensorFlow Lite flatbuffer that the converter needs.

Debian carries no TFLite schema, so tables are read by field index with the flatbuffers runtime:
field i of a table sits at vtable offset 4 + 2 * i.
"""

import struct

import flatbuffers
from flatbuffers.table import Table

# Builtin operator codes.
ADD, AVERAGE_POOL_2D, CONCATENATION, CONV_2D, DEPTHWISE_CONV_2D = 0, 1, 2, 3, 4
DEQUANTIZE, LOGISTIC, MAX_POOL_2D, MUL, RELU, RELU6, RESHAPE, RESIZE_BILINEAR = 6, 14, 17, 18, 19, 21, 22, 23
CUSTOM, PAD, MEAN, HARD_SWISH, TRANSPOSE_CONV = 32, 34, 40, 117, 67

# Tensor types.
FLOAT32, FLOAT16, INT32 = 0, 1, 2

# Fused activations.
ACT_NONE, ACT_RELU, ACT_RELU6 = 0, 1, 3


class Reader:
    """One table of the buffer."""

    def __init__(self, buf, pos):
        self.buf = buf
        self.table = Table(buf, pos)

    def _offset(self, field):
        return self.table.Offset(4 + 2 * field)

    def scalar(self, field, fmt, default=0):
        o = self._offset(field)
        if not o:
            return default
        return struct.unpack_from("<" + fmt, self.buf, self.table.Pos + o)[0]

    def table_field(self, field):
        o = self._offset(field)
        if not o:
            return None
        return Reader(self.buf, self.table.Indirect(self.table.Pos + o))

    def string(self, field):
        o = self._offset(field)
        if not o:
            return None
        return self.table.String(self.table.Pos + o).decode("utf-8", "replace")

    def vector(self, field):
        """(start, length) of a vector field, or None."""
        o = self._offset(field)
        if not o:
            return None
        return self.table.Vector(o), self.table.VectorLen(o)

    def scalars(self, field, fmt):
        v = self.vector(field)
        if v is None:
            return []
        start, length = v
        size = struct.calcsize(fmt)
        return [struct.unpack_from("<" + fmt, self.buf, start + i * size)[0] for i in range(length)]

    def bytes(self, field):
        v = self.vector(field)
        if v is None:
            return b""
        start, length = v
        return bytes(self.buf[start:start + length])

    def tables(self, field):
        v = self.vector(field)
        if v is None:
            return []
        start, length = v
        return [Reader(self.buf, self.table.Indirect(start + 4 * i)) for i in range(length)]


class Model:
    """The first subgraph of a model: tensors, operators, inputs and outputs."""

    def __init__(self, data):
        buf = bytearray(data)
        if len(buf) < 8:
            raise ValueError("not a TFLite model: too short")
        pos = struct.unpack_from("<I", buf, 0)[0]
        if buf[4:8] != b"TFL3":
            raise ValueError("not a TFLite model: identifier %r" % bytes(buf[4:8]))
        model = Reader(buf, pos)
        self.opcodes = []
        for code in model.tables(1):
            builtin = code.scalar(3, "i", 0)
            deprecated = code.scalar(0, "b", 0)
            self.opcodes.append((max(builtin, deprecated), code.string(1)))
        self.buffers = [b.bytes(0) for b in model.tables(4)]
        subgraphs = model.tables(2)
        if not subgraphs:
            raise ValueError("model has no subgraph")
        graph = subgraphs[0]
        self.tensors = []
        for t in graph.tables(0):
            self.tensors.append({
                "shape": t.scalars(0, "i"),
                "type": t.scalar(1, "b", 0),
                "buffer": t.scalar(2, "I", 0),
                "name": t.string(3) or "",
            })
        self.inputs = graph.scalars(1, "i")
        self.outputs = graph.scalars(2, "i")
        self.operators = []
        for op in graph.tables(3):
            self.operators.append({
                "opcode": op.scalar(0, "I", 0),
                "inputs": op.scalars(1, "i"),
                "outputs": op.scalars(2, "i"),
                "options": op.table_field(4),
                "custom": op.bytes(5),
            })

    def code_of(self, op):
        return self.opcodes[op["opcode"]]

    def constant(self, index):
        """The tensor's data as a flat list of floats, or None when it has none."""
        import numpy
        tensor = self.tensors[index]
        data = self.buffers[tensor["buffer"]] if tensor["buffer"] < len(self.buffers) else b""
        if not data:
            return None
        kinds = {FLOAT32: numpy.float32, FLOAT16: numpy.float16, INT32: numpy.int32}
        if tensor["type"] not in kinds:
            raise ValueError("tensor %s: unsupported type %d" % (tensor["name"], tensor["type"]))
        array = numpy.frombuffer(data, dtype=kinds[tensor["type"]])
        return array.reshape(tensor["shape"]) if tensor["shape"] else array
