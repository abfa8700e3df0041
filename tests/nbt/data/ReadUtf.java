import java.io.DataInputStream;
import java.io.EOFException;
import java.io.FileInputStream;

// Reads every string of the file with DataInputStream.readUTF and prints its UTF-16 units in hex, one string a
// line; a string readUTF refuses prints "refused".
public class ReadUtf {
    public static void main(String[] args) throws Exception {
        try (DataInputStream in = new DataInputStream(new FileInputStream(args[0]))) {
            while (true) {
                String s;
                try {
                    s = in.readUTF();
                } catch (EOFException end) {
                    return;
                } catch (java.io.UTFDataFormatException bad) {
                    System.out.println("refused");
                    return;
                }
                StringBuilder line = new StringBuilder();
                for (int i = 0; i < s.length(); i++)
                    line.append(String.format("%04x ", (int) s.charAt(i)));
                System.out.println(line.toString().trim());
            }
        }
    }
}
